/*
 * Checks a table or takeaway session in three respects: its stored map form, its copyWith and the
 * values it derives, such as delivery status, labels and numbers. The stored form is tested from a
 * session with nearly all fields filled, then from minimal and odd maps, to fix which values fall
 * back and which make the reading throw. The copy tests reuse the same full session and lean on
 * its equality operator, so a field left out of that comparison would go unnoticed. The derived
 * values are mostly checked with tables of small cases.
 */
#include "features/orders/domain/room_table_state.h"
#include "features/orders/domain/stored_type_error.h"

#include <gtest/gtest.h>

#include <set>

using namespace orders;

namespace {

// Seconds are fixed at 5, so at(19, 42, 120) is 19:42:05.120, the text expected in the stored
// form. The milliseconds show that they survive storage.
QDateTime at(int hour, int minute, int ms = 0)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute, 5, ms));
}

// The article id and name derive from the line id, so lines with different ids are also different
// articles. Quantity is left at its default; the discount check further down counts on one such
// line being worth 10.0.
RoomOrderLine productLine(const QString &id, RoomLineSendStatus status = RoomLineSendStatus::sentAll,
                          QStringList roles = {"cuisine"})
{
    RoomOrderLine line;
    line.id = id;
    line.itemId = "item-" + id;
    line.name = "Article " + id;
    line.unitPrice = 10.0;
    line.printerRoles = roles;
    line.sendStatus = status;
    return line;
}

// The amounts agree with each other: l1 is 2 x (10.0 + 1.5) = 23, l2 adds 10, and the discount of
// 3 leaves 30, which the two payments of 15 cover. Changing a price, quantity or payment here
// changes the totals expected in the stored form.
RoomTableState fullSession()
{
    RoomOrderLine line = productLine("l1");
    line.quantity = 2;
    line.selectedSupplements = {{"sup", "bacon", "Bacon", 1.5, "Extra", false}};
    line.ingredientAdjustments = {{{"ing", "oignon", "Oignon", 0.0, std::nullopt, false}, std::nullopt}};
    line.note = "sans sel";

    // The allocation of 11.5 is one of the two l1 pieces with its supplement. The tip of 1.0 comes
    // on top of the amount and is not part of the 15.
    RoomPaymentEntry card{.id = "p1", .amount = 15.0, .receivedAmount = std::nullopt, .changeDue = 0.0,
                          .tipAmount = 1.0, .methodKey = "card", .methodLabel = "Carte", .createdAt = at(20, 1, 250),
                          .lineAllocations = {{"l1", 1, 11.5}}, .customerId = ""};
    // The change is what was received less the amount: 20 - 15 = 5.
    RoomPaymentEntry account{.id = "p2", .amount = 15.0, .receivedAmount = 20.0, .changeDue = 5.0, .tipAmount = 0.0,
                             .methodKey = "account", .methodLabel = "Sur le compte - Durand", .createdAt = at(20, 2),
                             .lineAllocations = {}, .customerId = "cust-1"};

    RoomTableState s;
    s.id = "table_1";
    s.label = "Emporte 4";
    s.displayNumber = 4;
    s.continuousNumber = 118;
    s.dailyNumber = 4;
    s.sessionKind = OrderSessionKind::takeaway;
    s.serviceKey = "2025-03-14::soir";
    s.dailyNumberScope = "2025-03-14";
    s.covers = 2;
    s.lines = {line, productLine("l2", RoomLineSendStatus::pending, {"bar", "caisse"})};
    s.isOpen = true;
    s.revision = 9;
    // The outer spaces are deliberate data: the round trip must give the note back untrimmed.
    s.tableNote = " fenetre ";
    s.customerName = "Durand";
    s.customerPhone = "0600000000";
    s.deliveryAt = at(21, 0);
    s.deliveryLineIds = {"l1"};
    s.deliveredAt = at(21, 5, 120);
    s.deliveredByDeviceId = "uid::dev";
    s.suiteClaimedAt = at(20, 30);
    // The pair is listed twice because this list keeps duplicates through storage, unlike
    // deliveryLineIds.
    s.reviewedDuplicatePairKeys = {"table_1::table_2", "table_1::table_2"};
    s.mergedIntoTableId = "table_9";
    s.mergedAt = at(21, 10);
    s.openedAt = at(19, 42, 120);
    s.openedByDeviceId = "uid::open";
    s.openedOnDeviceId = "5caecf21-0000-4000-8000-000000000001";
    s.updatedAt = at(21, 11);
    s.closedAt = at(21, 12);
    s.quoteId = "quote-3";
    s.quotedAt = at(21, 13);
    s.isPaid = true;
    // Method, key and label are plain fields, not worked out from the payments, so they are set by
    // hand to agree with the card and account entries.
    s.paymentMethod = RoomPaymentMethod::mixed;
    s.paymentMethodKey = "mixed";
    s.paymentMethodLabel = "Mixte";
    s.paidAt = at(20, 2);
    s.payments = {card, account};
    s.discountAmount = 3.0;
    s.discountLabel = "Fidelite";
    s.discountedAt = at(20, 0);
    // These amounts lie within discountAmount and are not added to it: 2.0 + 0.5 fits in 3.0, and
    // the session still owes 33 - 3 = 30.
    s.articleDiscounts = {{.vatRate = 20.0, .amount = 2.0}, {.vatRate = 5.5, .amount = 0.5}};
    return s;
}

} // namespace

TEST(SessionStoredForm, FullSessionRoundTrips)
{
    const RoomTableState s = fullSession();
    const docdb::Map map = s.toMap();

    // Comparing sets fails on a missing key as well as on an extra one, so a new stored field must
    // be listed here. The id is not a key; fromMap receives it separately. The settlement status
    // and the three totals are worked out while writing and have no field set in fullSession.
    const std::set<QString> expectedKeys{
        "label", "displayNumber", "continuousNumber", "dailyNumber", "sessionKind", "orderType", "serviceKey",
        "dailyNumberScope", "covers", "lines", "isOpen", "isClosed", "revision", "tableNote", "customerName",
        "customerPhone", "deliveryAt", "deliveryLineIds", "deliveryStatus", "deliveredAt", "deliveredByDeviceId",
        "suiteClaimedAt", "reviewedDuplicatePairKeys", "mergedIntoTableId", "mergedAt", "openedAt", "openedByDeviceId",
        "openedOnDeviceId",
        "updatedAt", "closedAt", "quoteId", "quotedAt", "isPaid", "paymentMethod", "paymentMethodKey",
        "paymentMethodLabel", "paidAt", "payments", "settlementStatus", "paidTotal", "remainingTotal", "tipTotal",
        "discountAmount", "discountLabel", "discountedAt", "articleDiscounts"};
    const auto keys = map.keys();
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()), expectedKeys);

    EXPECT_EQ(map.value("orderType"), docdb::Value("takeaway"));
    EXPECT_EQ(map.value("sessionKind"), docdb::Value("takeaway"));
    // The session is delivered because deliveredAt is set, even though only l1 of its two lines is
    // ticked.
    EXPECT_EQ(map.value("deliveryStatus"), docdb::Value("delivered"));
    EXPECT_EQ(map.value("settlementStatus"), docdb::Value("paid"));
    // The paid total is 15 + 15 without the tip, which is counted in tipTotal alone.
    EXPECT_EQ(map.value("paidTotal"), docdb::Value(30.0));
    EXPECT_EQ(map.value("remainingTotal"), docdb::Value(0.0));
    EXPECT_EQ(map.value("tipTotal"), docdb::Value(1.0));
    // Dates are written as ISO text with milliseconds and no time zone.
    EXPECT_EQ(map.value("openedAt"), docdb::Value("2025-03-14T19:42:05.120"));

    EXPECT_EQ(RoomTableState::fromMap("table_1", map), s);

    // Written only when known: a session of before reads and writes back as it was.
    RoomTableState older = s;
    older.openedOnDeviceId.reset();
    EXPECT_FALSE(older.toMap().contains("openedOnDeviceId"));
    EXPECT_EQ(RoomTableState::fromMap("table_1", older.toMap()), older);
}

TEST(SessionStoredForm, NumbersScopeAndDiscountAreWrittenResolved)
{
    struct Case { qint64 continuous, daily, display; qint64 writtenContinuous, writtenDaily; };
    // Zero means no number yet. On writing, a missing daily number takes the display number and a
    // missing continuous number takes the resulting daily one: 0, 0, 3 is written as 3 and 3.
    // Numbers already given stay, as in 12 and 4, and all zeros stay zero.
    const Case cases[] = {{0, 5, 5, 5, 5}, {0, 0, 3, 3, 3}, {12, 4, 4, 12, 4}, {0, 0, 0, 0, 0}};
    for (const auto &c : cases) {
        RoomTableState s;
        s.continuousNumber = c.continuous;
        s.dailyNumber = c.daily;
        s.displayNumber = c.display;
        const auto map = s.toMap();
        EXPECT_EQ(map.value("continuousNumber"), docdb::Value(c.writtenContinuous));
        EXPECT_EQ(map.value("dailyNumber"), docdb::Value(c.writtenDaily));
    }

    RoomTableState s;
    s.serviceKey = "midi";
    // The discount is larger than the single line of 10.0, so it is written capped at 10.0.
    s.discountAmount = 80.0;
    s.lines = {productLine("l1")};
    // On writing, the ids are trimmed, blanks and duplicates are dropped and the rest is sorted,
    // which gives a, b.
    s.deliveryLineIds = {" b ", "a", "", "b"};
    const auto map = s.toMap();
    // Without a scope of its own, the session is written with its service key as scope.
    EXPECT_EQ(map.value("dailyNumberScope"), docdb::Value("midi"));
    EXPECT_EQ(map.value("discountAmount"), docdb::Value(10.0));
    EXPECT_EQ(map.value("deliveryLineIds"), docdb::Value(docdb::Array{"a", "b"}));
    EXPECT_EQ(map.value("paymentMethod"), docdb::Value());
    EXPECT_EQ(map.value("paymentMethodKey"), docdb::Value());
}

TEST(SessionStoredForm, MinimalDocumentReadsDefaults)
{
    // The display number fills both other numbers, and the document id stands in for the label. A
    // missing flag reads as false, so this session is neither open nor closed.
    const auto s = RoomTableState::fromMap("table_x", {{"displayNumber", 7}});
    EXPECT_EQ(s.continuousNumber, 7);
    EXPECT_EQ(s.dailyNumber, 7);
    EXPECT_EQ(s.sessionKind, OrderSessionKind::room);
    EXPECT_EQ(s.label, "table_x");
    EXPECT_EQ(s.covers, 0);
    EXPECT_TRUE(s.lines.isEmpty());
    EXPECT_FALSE(s.isOpen);
    EXPECT_FALSE(s.isClosed);
    EXPECT_EQ(s.discountAmount, 0.0);
    EXPECT_TRUE(s.articleDiscounts.isEmpty()); // written before the parts on articles: all shared
    EXPECT_FALSE(s.tableNote.has_value());
    EXPECT_FALSE(s.paymentMethod.has_value());
}

TEST(SessionStoredForm, KindComesFromOrderTypeFirst)
{
    struct Case { docdb::Map map; OrderSessionKind kind; };
    // A non-null orderType decides alone: the unknown "delivery" gives room even though
    // sessionKind says takeaway. Only when it is null or absent does sessionKind count. That text
    // is trimmed but case matters, so "Takeaway" reads as room.
    const Case cases[] = {
        {{{"orderType", "takeaway"}, {"sessionKind", "room"}}, OrderSessionKind::takeaway},
        {{{"orderType", "delivery"}, {"sessionKind", "takeaway"}}, OrderSessionKind::room},
        {{{"orderType", "dine_in"}}, OrderSessionKind::room},
        {{{"orderType", nullptr}, {"sessionKind", " takeaway "}}, OrderSessionKind::takeaway},
        {{{"sessionKind", "Takeaway"}}, OrderSessionKind::room},
        {{}, OrderSessionKind::room},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoomTableState::fromMap("t", c.map).sessionKind, c.kind) << docdb::Value(c.map).toText().toStdString();
}

TEST(SessionStoredForm, OddValuesFallBack)
{
    // One map gathers values of the wrong kind that must not stop the reading. Text keys turn
    // numbers into text, number keys cut decimals, and flags accept real booleans only, so "true"
    // and 1 both read as false.
    const auto s = RoomTableState::fromMap("t", {
        {"label", 12},
        {"displayNumber", 3.9},
        {"isOpen", "true"},
        {"isClosed", 1},
        {"tableNote", 5},
        {"customerName", nullptr},
        {"deliveryLineIds", docdb::Array{" b ", "a", "", "b"}},
        {"reviewedDuplicatePairKeys", docdb::Array{"x::y", 4, "x::y"}},
        {"lines", docdb::Array{"not a map", docdb::Map{{"id", "l1"}}}},
        {"paymentMethod", "card"},
        {"paymentMethodKey", "  "},
        {"closedAt", qint64(1741977725120)},
        {"openedAt", "2025-03-14T19:42:05.120"},
        {"paidAt", "not a date"},
        {"payments", docdb::Array{docdb::Map{{"amount", 0}, {"tipAmount", 0}}, docdb::Map{{"amount", -1}},
                                  docdb::Map{{"amount", 0}, {"tipAmount", 2}}, 7}},
        {"discountAmount", 4},
        {"settlementStatus", "paid"},
        {"paidTotal", 999},
    });
    EXPECT_EQ(s.label, "12");
    EXPECT_EQ(s.displayNumber, 3);
    EXPECT_FALSE(s.isOpen);
    EXPECT_FALSE(s.isClosed);
    EXPECT_EQ(s.tableNote, QString("5"));
    EXPECT_FALSE(s.customerName.has_value());
    // Reading cleans the ids but keeps the order in which they first appear, b then a; sorting
    // happens on writing.
    EXPECT_EQ(s.deliveryLineIds, QStringList({"b", "a"}));
    // Here the number 4 becomes text and the duplicate stays.
    EXPECT_EQ(s.reviewedDuplicatePairKeys, QStringList({"x::y", "4", "x::y"}));
    // The entry that is not a map is skipped, and the rest of the list is still read.
    ASSERT_EQ(s.lines.size(), 1);
    EXPECT_EQ(s.paymentMethod, RoomPaymentMethod::card);
    // A blank key is replaced by the key of the stored method, and the missing label by that
    // method's own label.
    EXPECT_EQ(s.paymentMethodKey, QString("card"));
    EXPECT_EQ(s.paymentMethodLabel, QString("Carte"));
    // A date must be text: a number of milliseconds reads as absent, just like text that is no
    // date.
    EXPECT_FALSE(s.closedAt.has_value());
    EXPECT_EQ(s.openedAt, QDateTime(QDate(2025, 3, 14), QTime(19, 42, 5, 120)));
    EXPECT_FALSE(s.paidAt.has_value());
    // Of the four entries, the one with neither amount nor tip, the negative one and the plain 7
    // are dropped. An amount of 0 stays when there is a tip, here 2.
    ASSERT_EQ(s.payments.size(), 1);
    EXPECT_EQ(s.payments[0].tipAmount, 2.0);
    EXPECT_EQ(s.discountAmount, 4.0);
    // The stored settlement status and paid total are results, not sources: "paid" and 999 do not
    // make the session paid.
    EXPECT_FALSE(s.isPaid);

    // Method names match in exact case, so "CARD" gives no method and no key is made up from it.
    // The label does not depend on the method and is kept, trimmed.
    const auto capitals = RoomTableState::fromMap("t", {{"paymentMethod", "CARD"}, {"paymentMethodLabel", " Visa "}});
    EXPECT_FALSE(capitals.paymentMethod.has_value());
    EXPECT_FALSE(capitals.paymentMethodKey.has_value());
    EXPECT_EQ(capitals.paymentMethodLabel, QString("Visa"));
}

TEST(SessionStoredForm, WrongKindInNumberOrListKeyFailsTheReading)
{
    const char *numberKeys[] = {"displayNumber", "continuousNumber", "dailyNumber", "covers", "revision", "discountAmount"};
    // Number keys are strict where text keys are lenient: "7" is not converted but throws, which
    // keeps a damaged amount or revision from passing as a default.
    for (const char *key : numberKeys)
        EXPECT_THROW(RoomTableState::fromMap("t", {{key, "7"}}), StoredTypeError) << key;
    const char *listKeys[] = {"lines", "payments", "deliveryLineIds", "reviewedDuplicatePairKeys"};
    for (const char *key : listKeys)
        EXPECT_THROW(RoomTableState::fromMap("t", {{key, docdb::Map{}}}), StoredTypeError) << key;
    // The error also comes up from inside a line, so one bad quantity fails the whole session,
    // whereas an entry that is not a map at all is only skipped.
    const docdb::Array badLine{docdb::Map{{"quantity", "2"}}};
    EXPECT_THROW(RoomTableState::fromMap("t", {{"lines", badLine}}), StoredTypeError);
}

TEST(SessionCopy, ClearFlagsWinOverValues)
{
    const RoomTableState s = fullSession();
    // Several fields get a value and their clear flag together, to show that the flag wins:
    // tableNote ends up empty, not "new". clearPaymentMethod empties the key and label along with
    // the method.
    const auto cleared = s.copyWith({.tableNote = "new", .clearTableNote = true, .customerName = "X",
                                     .clearCustomerName = true, .clearCustomerPhone = true, .clearDeliveryAt = true,
                                     .deliveredAt = at(22, 0), .clearDeliveredAt = true,
                                     .clearDeliveredByDeviceId = true, .closedAt = at(22, 0), .clearClosedAt = true,
                                     .clearQuoteId = true, .clearQuotedAt = true,
                                     .paymentMethod = RoomPaymentMethod::cash, .clearPaymentMethod = true,
                                     .clearPaidAt = true, .discountLabel = "x", .clearDiscountLabel = true,
                                     .clearDiscountedAt = true});
    // In this condition each optional counts as true when it holds a value, so a single field left
    // uncleared fails the check.
    EXPECT_FALSE(cleared.tableNote || cleared.customerName || cleared.customerPhone || cleared.deliveryAt
                 || cleared.deliveredAt || cleared.deliveredByDeviceId || cleared.closedAt || cleared.quoteId
                 || cleared.quotedAt || cleared.paymentMethod || cleared.paymentMethodKey
                 || cleared.paymentMethodLabel || cleared.paidAt || cleared.discountLabel || cleared.discountedAt);
    // Nothing else moved: putting the cleared values back gives the original.
    EXPECT_EQ(cleared.copyWith({.tableNote = s.tableNote, .customerName = s.customerName,
                                .customerPhone = s.customerPhone, .deliveryAt = s.deliveryAt,
                                .deliveredAt = s.deliveredAt, .deliveredByDeviceId = s.deliveredByDeviceId,
                                .closedAt = s.closedAt, .quoteId = s.quoteId, .quotedAt = s.quotedAt,
                                .paymentMethod = s.paymentMethod, .paymentMethodKey = s.paymentMethodKey,
                                .paymentMethodLabel = s.paymentMethodLabel, .paidAt = s.paidAt,
                                .discountLabel = s.discountLabel, .discountedAt = s.discountedAt}),
              s);
}

TEST(SessionCopy, GivenValuesReplaceAndAbsentOnesKeep)
{
    const RoomTableState s = fullSession();
    // An absent field in the changes means keep. An optional field therefore cannot be emptied by
    // leaving it out, which is what the clear flags are for.
    EXPECT_EQ(s.copyWith({}), s);
    const auto noted = s.copyWith({.tableNote = "terrasse"});
    EXPECT_EQ(noted.tableNote, QString("terrasse"));
    EXPECT_EQ(noted.closedAt, s.closedAt);

    const auto reopened = s.copyWith({.isOpen = true, .isClosed = false, .clearClosedAt = true});
    EXPECT_FALSE(reopened.closedAt.has_value());
    EXPECT_TRUE(reopened.isOpen);

    // Passing the key alone leaves the method and label as they were, so the three can disagree; a
    // caller changing the method must pass all of them.
    const auto keyOnly = s.copyWith({.paymentMethodKey = "card"});
    EXPECT_EQ(keyOnly.paymentMethod, RoomPaymentMethod::mixed);
    EXPECT_EQ(keyOnly.paymentMethodKey, QString("card"));
    EXPECT_EQ(keyOnly.paymentMethodLabel, QString("Mixte"));
}

TEST(SessionDelivery, StatusFromCheckedTrackableLines)
{
    RoomOrderLine cancellation = productLine("c1");
    cancellation.lineType = RoomOrderLineType::productCancellation;
    RoomOrderLine threeOfL3 = productLine("l3");
    threeOfL3.quantity = 3;
    // Built from l3 and then given its own id, so the cancellation names the same article as the
    // line it reduces without sharing its id.
    RoomOrderLine oneOfL3Cancelled = productLine("l3");
    oneOfL3Cancelled.id = "x3";
    oneOfL3Cancelled.lineType = RoomOrderLineType::productCancellation;
    struct Case {
        const char *name;
        QList<RoomOrderLine> lines;
        QStringList checked;
        std::optional<QDateTime> deliveredAt;
        RoomDeliveryStatus status;
        int trackable, delivered;
    };
    // The counts are of lines, not pieces: l3 with 3 pieces less 1 cancelled still counts once,
    // while c1, cancelled whole, counts no more. Cancellations are not tracked, so ticking x3 adds
    // nothing, and ticked ids without a line are ignored. Ids are trimmed before comparing. A
    // pending line is tracked too. With nothing to track the status is waiting, not delivered.
    const Case cases[] = {
        {"only line checked", {productLine("l1")}, {" l1 "}, std::nullopt, RoomDeliveryStatus::delivered, 1, 1},
        {"no trackable lines", {}, {}, std::nullopt, RoomDeliveryStatus::waiting, 0, 0},
        {"cancelled line only", {productLine("c1"), cancellation}, {"c1"}, std::nullopt, RoomDeliveryStatus::waiting,
         0, 0},
        {"confirmed", {productLine("l1"), productLine("l2")}, {}, at(21, 0), RoomDeliveryStatus::delivered, 2, 0},
        {"one of two", {productLine("l1"), productLine("l2", RoomLineSendStatus::pending)}, {"l2"}, std::nullopt,
         RoomDeliveryStatus::partiallyDelivered, 2, 1},
        {"partly cancelled line still tracked", {threeOfL3, oneOfL3Cancelled, productLine("l4")}, {"l3", "x3"},
         std::nullopt, RoomDeliveryStatus::partiallyDelivered, 2, 1},
        {"checked ids of no line", {productLine("l1")}, {"gone"}, std::nullopt, RoomDeliveryStatus::waiting, 1, 0},
    };
    for (const auto &c : cases) {
        RoomTableState s;
        s.sessionKind = OrderSessionKind::takeaway;
        s.lines = c.lines;
        s.deliveryLineIds = c.checked;
        s.deliveredAt = c.deliveredAt;
        EXPECT_EQ(s.deliveryStatus(), c.status) << c.name;
        EXPECT_EQ(s.toMap().value("deliveryStatus"), docdb::Value(storageValue(c.status))) << c.name;
        EXPECT_EQ(s.deliveryTotalLineCount(), c.trackable) << c.name;
        EXPECT_EQ(s.deliveredLineCount(), c.delivered) << c.name;
        // This looks at the ticks alone. The "confirmed" row has status delivered through
        // deliveredAt, yet it is not fully delivered, with 0 of 2 ticked. An empty session is not
        // fully delivered either, hence the check for more than zero lines.
        EXPECT_EQ(s.isFullyDelivered(), c.trackable > 0 && c.delivered == c.trackable) << c.name;
        EXPECT_EQ(s.deliveryTrackableLines().size(), c.trackable) << c.name;
    }

    RoomTableState s;
    // Without a delivery time both labels are absent rather than empty text.
    EXPECT_FALSE(s.deliveryTimeLabel() || s.deliveryDateLabel());
    s.deliveryAt = QDateTime(QDate(2025, 3, 4), QTime(9, 5));
    EXPECT_EQ(s.deliveryTimeLabel(), QString("09:05"));
    EXPECT_EQ(s.deliveryDateLabel(), QString("04/03/2025"));
}

TEST(SessionIdentity, LabelsAndNumbers)
{
    struct Case {
        OrderSessionKind kind;
        qint64 continuous, daily, display;
        const char *label;
        qint64 tracking;
        bool assigned;
    };
    // The tracking number is the first that is not zero among continuous, daily and display. The
    // label uses only daily, then display, so a session with continuous 41 alone is tracked as 41
    // but still shown as waiting. Numbers count as assigned under the same condition as the label,
    // not the tracking number.
    const Case cases[] = {
        {OrderSessionKind::room, 0, 3, 8, "Table 3", 3, true},
        {OrderSessionKind::takeaway, 0, 0, 8, "Emporte 8", 8, true},
        {OrderSessionKind::room, 0, 0, 0, "Table en attente", 0, false},
        {OrderSessionKind::takeaway, 41, 0, 0, "Emporte en attente", 41, false},
        {OrderSessionKind::room, 41, 2, 2, "Table 2", 41, true},
    };
    for (const auto &c : cases) {
        RoomTableState s;
        s.sessionKind = c.kind;
        s.continuousNumber = c.continuous;
        s.dailyNumber = c.daily;
        s.displayNumber = c.display;
        EXPECT_EQ(s.displayLabel(), c.label);
        EXPECT_EQ(s.trackingNumber(), c.tracking) << c.label;
        EXPECT_EQ(s.hasAssignedNumbers(), c.assigned) << c.label;
    }
    EXPECT_EQ(RoomTableState{.sessionKind = OrderSessionKind::takeaway}.orderType(), "takeaway");
    EXPECT_EQ(RoomTableState{}.orderType(), "dine_in");
}

TEST(SessionIdentity, MeaningfulDataAndCancelledEmptySessions)
{
    struct Case { const char *name; RoomTableState state; bool meaningful; bool cancelledEmpty; };
    // A blank note or name does not count as data, but a single cover, line, phone or delivery
    // time does. An empty session counts as cancelled only while it is not open, so a table just
    // opened is not taken for an abandoned one.
    const Case cases[] = {
        {"empty, neither open nor closed", {}, false, true},
        {"empty but open", {.isOpen = true}, false, false},
        {"blank note and name", {.tableNote = "  ", .customerName = " "}, false, true},
        {"one cover", {.covers = 1}, true, false},
        {"a line", {.lines = {productLine("l1")}}, true, false},
        {"phone", {.customerPhone = "06"}, true, false},
        {"delivery time", {.deliveryAt = at(12, 0)}, true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.state.hasMeaningfulData(), c.meaningful) << c.name;
        EXPECT_EQ(c.state.isCancelledEmptySession(), c.cancelledEmpty) << c.name;
    }
}

TEST(SessionIdentity, PendingLinesAndDeliveryTracking)
{
    const RoomTableState takeaway{.sessionKind = OrderSessionKind::takeaway,
                                  .lines = {productLine("l1", RoomLineSendStatus::pending)}};
    EXPECT_TRUE(takeaway.hasPendingLines());
    EXPECT_TRUE(takeaway.hasDeliveryTracking());
    // A line whose only role is "caisse" has nothing to send to production, so it does not count
    // as pending even with that status.
    const QList<RoomOrderLine> cashOnly{productLine("l1", RoomLineSendStatus::pending, {"caisse"})};
    EXPECT_FALSE(takeaway.copyWith({.lines = cashOnly}).hasPendingLines());
    // An explicit empty list counts as a given value and replaces the lines, whereas an absent one
    // would keep them. Tracking then stops, as it needs at least one line.
    EXPECT_FALSE(takeaway.copyWith({.lines = QList<RoomOrderLine>{}}).hasDeliveryTracking());
    // The same lines in a session of the default room kind are not tracked: delivery tracking is
    // for takeaway.
    EXPECT_FALSE(RoomTableState{.lines = takeaway.lines}.hasDeliveryTracking());
}
