/*
 * Checks the rules of a quote: the client code, the stored text of its status, its map form, the
 * copy made for a duplicate and which orders may become a quote. The map tests go both ways: a
 * full quote must come back equal, while incomplete or odd maps must either fall back to defaults
 * or throw. The helpers at and line supply fixed dates and lines, so results do not depend on the
 * clock.
 */
#include "features/orders/domain/quote_document.h"
#include "features/orders/domain/quote_draft.h"
#include "features/orders/domain/quote_rules.h"
#include "features/orders/domain/stored_type_error.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

// The day falls in March 2026, so it must be 1 to 31; anything else makes an invalid date.
QDateTime at(int day, int hour = 12)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
}

// The roles and the send status are left to the caller because they decide whether an order can
// still become a quote.
RoomOrderLine line(const QString &id, QStringList roles, RoomLineSendStatus status)
{
    RoomOrderLine l;
    l.id = id;
    l.name = QStringLiteral("Plat ") + id;
    l.quantity = 1;
    l.unitPrice = 10.0;
    l.printerRoles = std::move(roles);
    l.sendStatus = status;
    return l;
}

} // namespace

TEST(QuoteClientCode, PhoneDigitsThenNameThenFallback)
{
    struct Case { QString phone; QString name; QString code; };
    // Four or more digits give the last four: 0612345678 becomes 5678. With fewer, the code takes
    // the first four plain letters or digits of the name in capitals, padded with X. Accented
    // letters are skipped, not converted, so "Sté Émile-Bar" gives S, T, M, I. If nothing usable
    // is left, the code is CLNT.
    const Case cases[] = {
        {"06 12.34 56.78", "Durand", "5678"},
        {"123", "Jo", "JOXX"},
        {"", "Sté Émile-Bar", "STMI"},
        {"+-", "&@!", "CLNT"},
        {"12", "ab1", "AB1X"},
        {"", "", "CLNT"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quoteClientCode({.name = c.name, .phone = c.phone}), c.code) << c.phone.toStdString();
}

TEST(QuoteStatus, ReadsOlderCancelledAsRefusedAndUnknownAsIssued)
{
    struct Case { std::optional<QString> text; QuoteStatus status; };
    // Matching is exact: a capital letter or a leading space is enough to make the text unknown,
    // and unknown or absent text reads as issued.
    const Case cases[] = {
        {QString("cancelled"), QuoteStatus::refused},
        {QString("transformed_to_order"), QuoteStatus::transformedToOrder},
        {QString("Accepted"), QuoteStatus::issued},
        {QString(" expired"), QuoteStatus::issued},
        {QString("expired"), QuoteStatus::expired},
        {std::nullopt, QuoteStatus::issued},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quoteStatusFromStorageValue(c.text), c.status) << c.text.value_or("(absent)").toStdString();
    // Each status must read back from the text it is written as. A new status has to be added to
    // this list to be covered.
    for (QuoteStatus s : {QuoteStatus::issued, QuoteStatus::accepted, QuoteStatus::refused, QuoteStatus::expired,
                          QuoteStatus::transformedToOrder})
        EXPECT_EQ(quoteStatusFromStorageValue(storageValue(s)), s);
}

TEST(QuoteDocument, RoundTripsThroughItsSixteenKeys)
{
    QuoteDocument quote;
    quote.id = "q1";
    quote.quoteNumber = "D-2026-0001-5678";
    quote.status = QuoteStatus::accepted;
    quote.sourceTableId = "table_a";
    // The same id stands in both places because a source table can take its id from sourceTableId
    // when read, as the next test shows.
    quote.sourceTable.id = "table_a";
    quote.sourceTable.isOpen = true;
    quote.sourceTable.lines = {line("l1", {"cuisine"}, RoomLineSendStatus::pending)};
    quote.customer = {.customerId = "c1", .name = "Durand", .phone = "0612345678"};
    quote.issuedAt = at(1);
    quote.validUntil = at(31);
    quote.totalTtc = 10.0;
    quote.eventLabel = "Anniversaire";
    quote.eventDate = at(20, 19);
    quote.depositAmount = 3.5;
    quote.conditions = "Acompte 30 %";
    quote.orderHistory = {{.orderId = "table_b", .orderLabel = "Emporte 3", .sessionKind = OrderSessionKind::takeaway,
                           .createdAt = at(2)}};
    quote.createdAt = at(1);
    const docdb::Map map = quote.toMap();
    EXPECT_EQ(map.size(), 16);
    EXPECT_EQ(map.value("status"), docdb::Value("accepted"));
    // updatedAt was left unset above, so it has no value in the map.
    EXPECT_EQ(map.value("updatedAt"), docdb::Value());
    EXPECT_FALSE(map.value("sourceTable").toMap().contains("lastAction"));
    // The id is passed beside the map, as a document's id would be. The comparison covers the
    // nested table, customer and history as well.
    EXPECT_EQ(QuoteDocument::fromMap("q1", map), quote);
    EXPECT_EQ(quote.title(), "D-2026-0001-5678");
}

TEST(QuoteDocument, ReadsMissingAndOddValues)
{
    // With no issue date the quote counts from the epoch, and the missing validity is derived from
    // it as 30 days later. The source table is empty but still carries the id table_s.
    const QuoteDocument bare = QuoteDocument::fromMap("q", {{"sourceTableId", "table_s"}});
    EXPECT_EQ(bare.issuedAt, QDateTime::fromMSecsSinceEpoch(0));
    EXPECT_EQ(bare.validUntil, QDateTime::fromMSecsSinceEpoch(0).addDays(30));
    EXPECT_EQ(bare.sourceTable.id, "table_s");
    EXPECT_TRUE(bare.sourceTable.lines.isEmpty());
    EXPECT_EQ(bare.customer, QuoteCustomerInfo{});
    EXPECT_EQ(bare.title(), "Devis");
    EXPECT_FALSE(bare.eventDate.has_value());

    const QuoteDocument odd = QuoteDocument::fromMap(
        "q", {{"quoteNumber", "  "},
              {"issuedAt", "2026-03-01T10:00:00"},
              {"eventDate", "bientot"},
              {"customer", "Durand"},
              {"orderHistory", docdb::Array{"texte", docdb::Map{{"orderId", "t1"}, {"sessionKind", " takeaway "}},
                                            docdb::Map{{"sessionKind", "livraison"}, {"createdAt", "x"}}}}});
    // The validity follows the stored issue date: 1 March 10:00 plus 30 days is 31 March 10:00.
    EXPECT_EQ(odd.validUntil, QDateTime(QDate(2026, 3, 31), QTime(10, 0)));
    // An unreadable optional date becomes absent, whereas the creation date of a history entry
    // falls back to the epoch.
    EXPECT_FALSE(odd.eventDate.has_value());
    EXPECT_EQ(odd.customer, QuoteCustomerInfo{});
    EXPECT_EQ(odd.title(), "Devis");
    // The text entry in the history is skipped and the two maps stay. The kind is trimmed before
    // matching, and the unknown "livraison" reads as room.
    ASSERT_EQ(odd.orderHistory.size(), 2);
    EXPECT_EQ(odd.orderHistory[0].orderId, "t1");
    EXPECT_EQ(odd.orderHistory[0].sessionKind, OrderSessionKind::takeaway);
    EXPECT_EQ(odd.orderHistory[1].sessionKind, OrderSessionKind::room);
    EXPECT_EQ(odd.orderHistory[1].createdAt, QDateTime::fromMSecsSinceEpoch(0));

    // Text in a number key or a map in a list key throws instead of falling back, so a wrongly
    // typed total is not read as 0.
    EXPECT_THROW(QuoteDocument::fromMap("q", {{"totalTtc", "12"}}), StoredTypeError);
    EXPECT_THROW(QuoteDocument::fromMap("q", {{"orderHistory", docdb::Map{}}}), StoredTypeError);
}

TEST(QuoteDocument, CopyForADuplicateStartsIssuedWithoutHistory)
{
    QuoteDocument quote;
    quote.id = "q1";
    quote.status = QuoteStatus::transformedToOrder;
    quote.conditions = "c";
    quote.orderHistory = {{.orderId = "t"}};
    // Neither status nor history is passed, and the copy does not take them from the source: it
    // starts issued and empty. The conditions are carried over.
    const QuoteDocument copy = quote.copyWith({.id = QString("q2"), .quoteNumber = QString("N2"),
                                               .sourceQuoteId = QString("q1")});
    EXPECT_EQ(copy.id, "q2");
    EXPECT_EQ(copy.quoteNumber, "N2");
    EXPECT_EQ(copy.sourceQuoteId, "q1");
    EXPECT_EQ(copy.status, QuoteStatus::issued);
    EXPECT_TRUE(copy.orderHistory.isEmpty());
    EXPECT_EQ(copy.conditions, "c");
}

TEST(OrderCanBecomeQuote, OnlyOpenOrdersWithNothingSentToProduction)
{
    RoomTableState open;
    open.isOpen = true;
    using S = RoomLineSendStatus;
    struct Case { const char *name; RoomTableState state; bool expected; };
    // An order needs at least one line and must be open and not closed; with both flags set,
    // closed wins. A sent kitchen line rules the quote out, but a sent line whose only role is
    // "caisse" does not, since it reached no production printer.
    const Case cases[] = {
        {"empty", open, false},
        {"pending kitchen", open.copyWith({.lines = QList{line("a", {"cuisine"}, S::pending)}}), true},
        {"sent kitchen", open.copyWith({.lines = QList{line("a", {"cuisine"}, S::sentKitchen)}}), false},
        {"sent till only", open.copyWith({.lines = QList{line("a", {"caisse"}, S::sentAll)}}), true},
        {"closed", open.copyWith({.lines = QList{line("a", {"bar"}, S::pending)}, .isOpen = false, .isClosed = true}),
         false},
        {"open and closed", open.copyWith({.lines = QList{line("a", {"bar"}, S::pending)}, .isClosed = true}), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orderCanBecomeQuote(c.state), c.expected) << c.name;
}

TEST(QuoteDraft, HoldsTheDialogsFields)
{
    // Designated initializers must follow the order in which the fields are declared, so
    // reordering QuoteDraft breaks this line.
    const QuoteDraft draft{.customer = {.name = "Durand"}, .validUntil = at(31), .eventLabel = "Mariage",
                           .depositAmount = 100.0, .conditions = "c"};
    // QString compares a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(draft.notes, QString());
    EXPECT_EQ(draft.customer.name, "Durand");
}
