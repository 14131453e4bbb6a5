/*
 * Checks the French texts shown for a quote in a list and in its details, from a bare quote to a
 * filled one. The filled quote is a copy of the bare one, so both share the same total and differ
 * in the optional parts. Those parts are left out when absent, and each stored status has a fixed
 * label.
 */
#include "features/orders/domain/quote_list_texts.h"

#include <gtest/gtest.h>

using namespace orders;

TEST(QuoteListTextsTest, TheTileSaysOnlyWhatTheQuoteHas)
{
    orders::QuoteDocument bare;
    bare.totalTtc = 1250;
    // Without customer and event date the summary holds the amount alone, with no stray separator.
    EXPECT_EQ(quoteTileSummary(bare), "1250.00 EUR");
    EXPECT_TRUE(quoteReprisesText(bare).isEmpty());
    EXPECT_EQ(quoteDetailLines(bare), QStringList({"Statut : Emis"}));

    orders::QuoteDocument full = bare;
    full.customer.name = QStringLiteral("Mme Dupont");
    full.eventDate = QDateTime(QDate(2025, 6, 14), QTime(0, 0));
    full.eventLabel = QStringLiteral("  Mariage ");
    full.sourceQuoteId = QStringLiteral("q-source");
    full.status = orders::QuoteStatus::transformedToOrder;
    // The first entry has a blank label, so its row falls back to the order id t1. The second sets
    // neither kind nor date, so its row reads as "Salle".
    full.orderHistory = {{.orderId = QStringLiteral("t1"), .orderLabel = QStringLiteral(" "),
                          .sessionKind = orders::OrderSessionKind::takeaway,
                          .createdAt = QDateTime(QDate(2025, 2, 3), QTime(9, 5))},
                         {.orderId = QStringLiteral("t2"), .orderLabel = QStringLiteral("Table 4")}};
    EXPECT_EQ(quoteTileSummary(full), "Mme Dupont - Événement 14/06/2025 - 1250.00 EUR");
    EXPECT_EQ(quoteReprisesText(full), "2 reprise(s)");
    // The event label is trimmed here, and the last line appears because sourceQuoteId is set.
    EXPECT_EQ(quoteDetailLines(full), QStringList({"Statut : Transforme en commande", "Événement : Mariage",
                                                   "Date événement : 14/06/2025", "Duplique depuis : q-source"}));
    EXPECT_EQ(quoteHistoryRow(full.orderHistory[0]), QStringList({"t1", "A emporter - 03/02/2025 09:05"}));
    EXPECT_EQ(quoteHistoryRow(full.orderHistory[1]).first(), "Table 4");
    // Only the start is compared, since this entry was given no creation date.
    EXPECT_TRUE(quoteHistoryRow(full.orderHistory[1]).last().startsWith("Salle - "));
}

TEST(QuoteListTextsTest, EveryStatusHasItsLabel)
{
    // A status added to the enum is not noticed by this table; it needs its own row.
    const std::pair<orders::QuoteStatus, QString> cases[] = {
        {orders::QuoteStatus::issued, "Emis"},       {orders::QuoteStatus::accepted, "Accepte"},
        {orders::QuoteStatus::refused, "Refuse"},    {orders::QuoteStatus::expired, "Expire"},
        {orders::QuoteStatus::transformedToOrder, "Transforme en commande"}};
    for (const auto &[status, label] : cases)
        EXPECT_EQ(quoteStatusLabel(status), label);
}
