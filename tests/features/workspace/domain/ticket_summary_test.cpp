/*
 * Checks the totals shown above the ticket list and the text export of that list. One set of four
 * sessions feeds both: the summary test compares counts and formatted amounts, and the export test
 * adds two sessions with unusual dates before comparing with a stored text file. Empty lists are
 * covered on both sides.
 */
#include "features/workspace/domain/euro_text.h"
#include "features/workspace/domain/ticket_summary.h"
#include "features/workspace/domain/tickets_export.h"
#include "support/build_paths.h"

#include "support/session_builder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace workspace;
using namespace workspacetest;

namespace {

// Cash in full; a takeaway charged in full to an account; an unpaid table with a payment
// on it; a card ticket whose whole amount went to an account.
QList<RoomTableState> fourSessions()
{
    const QDateTime day = at(2025, 3, 14, 20, 0);
    // A payment of 20.00 on a 30.00 table does not make it paid, and it is not deducted either:
    // the summary still has 30.00 to collect and counts none of the 20.00 as cash.
    RoomTableState unpaidWithPayment = closedTable(QStringLiteral("table_c"), 3, 30.0, day);
    orders::RoomPaymentEntry partial;
    partial.amount = 20.0;
    partial.methodKey = QStringLiteral("cash");
    unpaidWithPayment.payments = {partial};
    return {paidWith(closedTable(QStringLiteral("table_a"), 1, 32.6, day), QStringLiteral("cash")),
            paidWith(asTakeaway(closedTable(QStringLiteral("table_b"), 2, 30.0, day), QStringLiteral("Dupont")),
                     QStringLiteral("account"), 30.0),
            unpaidWithPayment,
            paidWith(closedTable(QStringLiteral("table_d"), 4, 20.0, day), QStringLiteral("card"), 20.0)};
}

TEST(TicketSummary, FifteenFiguresOfFourSessions)
{
    const TicketSummary s = summarizeTickets(fourSessions());
    EXPECT_EQ(std::make_tuple(s.sessions, s.room, s.takeaway, s.paid, s.unpaid), std::make_tuple(4, 3, 1, 3, 1));
    // Paid tickets cover 32.60 + 30.00 + 20.00 = 82.60; less the 50.00 put on accounts, 32.60 was
    // really collected. The card ticket stays under card although its amount went to an account,
    // while the ticket paid by account is in none of the four method figures. The average is
    // 112.60 / 4 = 28.15, unpaid table included.
    const QList<std::pair<const char *, std::pair<double, QString>>> amounts{
        {"Couvert", {s.covered, "82.60 EUR"}},      {"Encaisse reel", {s.actualCollected, "32.60 EUR"}},
        {"Sur compte", {s.onAccount, "50.00 EUR"}}, {"A encaisser", {s.toCollect, "30.00 EUR"}},
        {"Especes", {s.cash, "32.60 EUR"}},         {"Carte", {s.card, "20.00 EUR"}},
        {"Mixte", {s.mixed, "0.00 EUR"}},           {"Autre", {s.other, "0.00 EUR"}},
        {"Ticket moyen", {s.averageTicket, "28.15 EUR"}}, {"Total", {s.total, "112.60 EUR"}},
    };
    for (const auto &[name, figure] : amounts)
        EXPECT_EQ(formatEuros(figure.first), figure.second) << name;
}

TEST(TicketSummary, EmptyListAndPaidWithoutKeyCountsAsOther)
{
    const TicketSummary empty = summarizeTickets({});
    EXPECT_EQ(empty.sessions, 0);
    // The average of no ticket is 0, not the result of a division by zero.
    EXPECT_EQ(empty.averageTicket, 0.0);
    const TicketSummary other =
        summarizeTickets({paidWith(closedTable(QStringLiteral("table_x"), 1, 8.0, at(2025, 3, 14)), QString())});
    EXPECT_EQ(other.other, 8.0);
    EXPECT_EQ(other.actualCollected, 8.0);
}

TEST(TicketsExport, TextMatchesTheGoldenFileByteForByte)
{
    QList<RoomTableState> sessions = fourSessions();
    RoomTableState table12 = closedTable(QStringLiteral("table_12"), 12, 48.5, at(2025, 3, 14, 21, 10));
    table12.openedAt = at(2025, 3, 14, 19, 45);
    table12.tableNote = QStringLiteral("  Anniversaire ");
    // Paid the next day: still dated by its closing.
    table12 = paidWith(table12, QStringLiteral("card"));
    table12.paidAt = at(2025, 3, 15, 10, 0);
    // With its closing, update and opening dates all removed, this session covers the export of a
    // ticket that has no date to show.
    RoomTableState undated = asTakeaway(closedTable(QStringLiteral("table_e"), 5, 7.0, at(2025, 3, 14)));
    undated.closedAt.reset();
    undated.updatedAt.reset();
    undated.openedAt.reset();
    sessions << table12 << undated;
    const QString text = buildTicketsExportText(sessions, QStringLiteral("Tous - 7 jours - Tous services - Recherche: table"));
    // Opened without text mode, so line endings are compared as stored. A change in the export's
    // wording or layout needs the same change in this file.
    QFile golden(testsupport::buildPath("ORVANEL_WORKSPACE_FIXTURES") + QStringLiteral("/tickets_export.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.toUtf8(), golden.readAll());
}

TEST(TicketsExport, NoSessionGivesTheSevenHeaderLines)
{
    // The seventh line is the empty one after the last line break.
    EXPECT_EQ(buildTicketsExportText({}, QStringLiteral("Tous - Toute periode - Tous services")),
              QStringLiteral("ZELTO POS RESTAURANTS\nExport Tickets\nTous - Toute periode - Tous services\n\n"
                             "Tickets: 0\nTotal: 0.00 EUR\n"));
}

} // namespace
