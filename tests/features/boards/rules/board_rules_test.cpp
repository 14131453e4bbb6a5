/*
 * Pins down the pure rules behind the boards: column sizes, sort order, selection, covers, summary
 * figures, texts, badges and the paid watermark. The functions are called directly on sessions and
 * print statuses built in memory, so no store, provider or event loop is involved. Most tests are
 * tables of inputs and expected results, and the failing input is streamed into the message where
 * the values alone would not identify it. Sessions come from small helpers on one fixed day, which
 * keeps the results independent of the current date.
 */
#include "features/boards/presentation/board_rules.h"

#include <gtest/gtest.h>

using boards::BadgeKind;
using boards::BoardColumn;
using boards::StatusBadge;
using orders::RoomTableState;
using printing::OrderSyncUiStatus;

namespace {

// An open session with just its dates set. Leaving both dates empty gives an undated session,
// which the sort must still place.
RoomTableState session(const QString &id, std::optional<QDateTime> openedAt, std::optional<QDateTime> updatedAt = {})
{
    RoomTableState state;
    state.id = id;
    state.isOpen = true;
    state.openedAt = openedAt;
    state.updatedAt = updatedAt;
    return state;
}

QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute));
}

// Comparing ids instead of whole sessions makes a wrong order readable in the failure message.
QStringList ids(const QList<RoomTableState> &sessions)
{
    QStringList out;
    for (const RoomTableState &state : sessions)
        out.append(state.id);
    return out;
}

struct ColumnCase {
    double width;
    BoardColumn tables;
    BoardColumn takeaway;
};

class ColumnSizes : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnSizes, FollowTheAvailableWidthWithinTheirBounds)
{
    // The sizes are results of floating-point arithmetic, so they are compared within a tiny
    // tolerance rather than exactly.
    const auto expectColumn = [](const BoardColumn &actual, const BoardColumn &expected) {
        EXPECT_NEAR(actual.width, expected.width, 1e-9);
        EXPECT_NEAR(actual.cellSize, expected.cellSize, 1e-9);
    };
    expectColumn(boards::tablesColumn(GetParam().width), GetParam().tables);
    expectColumn(boards::takeawayColumn(GetParam().width), GetParam().takeaway);
}

// The 500 row shows the proportional range: 110 is 22% of the width for tables, 120 is 24% for
// takeaway, and each cell is 96% of its column, 105.6 and 115.2. At 1000 the columns stop at 124
// and 148, and the takeaway cell stops at 128 although 96% of 148 would be 142.08. At 300 and 0
// the lower bounds of 88 and 86 apply.
INSTANTIATE_TEST_SUITE_P(Boards, ColumnSizes,
                         ::testing::Values(ColumnCase{300, {88, 86}, {88, 86}},
                                           ColumnCase{1000, {124, 119.04}, {148, 128}},
                                           ColumnCase{500, {110, 105.6}, {120, 115.2}},
                                           ColumnCase{0, {88, 86}, {88, 86}}));

} // namespace

TEST(BoardOrder, NewestFirstWithTheIdBreakingTies)
{
    // "changed" has no opening time and is placed by its last change at 12:10, between 12:30 and
    // the two sessions of 12:00. Those two tie and are ordered by id, and the session without a
    // date comes last.
    const QList<RoomTableState> sessions{
        session("b", at(12, 0)),          session("undated", std::nullopt),
        session("a", at(12, 0)),          session("later", at(12, 30)),
        session("changed", std::nullopt, at(12, 10)),
    };
    EXPECT_EQ(ids(boards::sortedNewestFirst(sessions)), (QStringList{"later", "changed", "a", "b", "undated"}));
    // The same order whatever order the device received them in.
    QList<RoomTableState> reversed(sessions.rbegin(), sessions.rend());
    EXPECT_EQ(ids(boards::sortedNewestFirst(reversed)), ids(boards::sortedNewestFirst(sessions)));
}

TEST(BoardSelection, KeptWhileListedElseTheFirst)
{
    const QList<RoomTableState> listed{session("new", at(13, 0)), session("old", at(12, 0))};
    EXPECT_EQ(boards::followSelection(listed, std::nullopt), QString("new"));
    EXPECT_EQ(boards::followSelection(listed, QString("old")), QString("old"));
    // A selected session that has left the list is replaced by the first one listed. With an empty
    // list there is nothing to fall back on and the result is nullopt, even when an id was
    // selected before.
    EXPECT_EQ(boards::followSelection(listed, QString("closed elsewhere")), QString("new"));
    EXPECT_EQ(boards::followSelection({}, QString("old")), std::nullopt);
}

TEST(NewTableCovers, TypedNumberWinsWhenItReadsAboveZero)
{
    struct Case {
        QString typed;
        qint64 chip;
        qint64 covers;
    };
    // Surrounding spaces are ignored, so " 14 " reads as 14. Text that is not a whole number above
    // zero, such as "abc", "0", "-3" or "1.5", leaves the chip value in force, and that value may
    // itself be zero.
    const Case cases[] = {{"", 4, 4},    {"14", 4, 14}, {" 14 ", 0, 14}, {"0", 4, 4},  {"abc", 4, 4},
                          {"abc", 0, 0}, {"-3", 2, 2},  {"250", 3, 250}, {"1.5", 6, 6}};
    for (const Case &c : cases)
        EXPECT_EQ(boards::effectiveCovers(c.typed, c.chip), c.covers) << c.typed.toStdString() << " / " << c.chip;
}

TEST(TablesSummary, EmptyBoardCountsNothing)
{
    const boards::TablesPageSummary summary = boards::tablesPageSummary({});
    EXPECT_EQ(summary, boards::TablesPageSummary{});
}

TEST(TablesSummary, CountsCoversPendingTablesAndTotal)
{
    // This line has a printer role and keeps its default send status, which makes the table count
    // as pending. It is also the sole source of the total, 2 x 6.5 = 13.0, as the other session
    // has no lines and adds just its 2 covers.
    RoomTableState pending = session("p", at(12, 0));
    pending.covers = 4;
    pending.lines = {orders::RoomOrderLine{.id = "l1", .quantity = 2, .unitPrice = 6.5,
                                           .printerRoles = {"cuisine"}}};
    RoomTableState quiet = session("q", at(12, 0));
    quiet.covers = 2;
    const boards::TablesPageSummary summary = boards::tablesPageSummary({pending, quiet});
    EXPECT_EQ(summary.openTableCount, 2);
    EXPECT_EQ(summary.coverCount, 6);
    EXPECT_EQ(summary.pendingTableCount, 1);
    EXPECT_DOUBLE_EQ(summary.totalAmount, 13.0);
}

TEST(CellTexts, NumbersAndTrackingBeforeAndAfterAssignment)
{
    RoomTableState waiting = session("w", at(12, 0));
    EXPECT_EQ(boards::boardNumberText(waiting), "...");
    EXPECT_EQ(boards::trackingText(waiting), "Suivi en attente");
    // Each session copies the previous one and adds numbers to it, so the texts show which number
    // takes over: first the dots, then display number 7, then daily number 3 in preference to the
    // 7.
    RoomTableState displayOnly = waiting;
    displayOnly.displayNumber = 7;
    EXPECT_EQ(boards::boardNumberText(displayOnly), "7");
    RoomTableState numbered = displayOnly;
    numbered.dailyNumber = 3;
    numbered.continuousNumber = 41;
    EXPECT_EQ(boards::boardNumberText(numbered), "3");
    EXPECT_EQ(boards::trackingText(numbered), "Suivi " + QString::number(numbered.trackingNumber()));
}

TEST(PrintTexts, FailureLabelListsRolesInTheirOrder)
{
    OrderSyncUiStatus status;
    status.failedCount = 2;
    status.failedCuisineCount = 1;
    status.failedWithoutRoleCount = 1;
    EXPECT_EQ(boards::failedPrintPreviewLabel(status), "1 echec cuisine - 1 echec impression");
    // failedCount stays at 2 while the counts per role now add up to 7. The label is built from
    // the counts per role, and failures without a role come last as "impression".
    status.failedBarCount = 2;
    status.failedCaisseCount = 3;
    EXPECT_EQ(boards::failedPrintPreviewLabel(status),
              "1 echec cuisine - 2 echecs bar - 3 echecs caisse - 1 echec impression");
    EXPECT_EQ(boards::dueTicketsLabel(1), "1 ticket a sortir");
    EXPECT_EQ(boards::dueTicketsLabel(3), "3 tickets a sortir");
    EXPECT_EQ(boards::failureCountLabel(1), "1 echec");
    EXPECT_EQ(boards::failureCountLabel(3), "3 echecs");
}

TEST(StatusBadges, PrecedenceOnEachBoard)
{
    struct Case {
        int due, failed, scheduled;
        StatusBadge table;
        StatusBadge takeaway;
    };
    // On the tables board a failure beats due tickets and scheduled jobs give no badge at all. On
    // the takeaway board a scheduled job beats a failure: with 2 failed and 3 scheduled, tables
    // show failed 2 and takeaway shows scheduled 3. An empty StatusBadge means no badge.
    const Case cases[] = {
        {0, 0, 0, {}, {}},
        {1, 0, 0, {BadgeKind::due, 1}, {BadgeKind::due, 1}},
        {1, 1, 0, {BadgeKind::failed, 1}, {BadgeKind::failed, 1}},
        {0, 2, 3, {BadgeKind::failed, 2}, {BadgeKind::scheduled, 3}},
        {0, 0, 1, {}, {BadgeKind::scheduled, 1}},
    };
    for (const Case &c : cases) {
        OrderSyncUiStatus status;
        status.pendingCount = c.due;
        status.failedCount = c.failed;
        status.scheduledCount = c.scheduled;
        EXPECT_EQ(boards::tableStatusBadge(status), c.table) << c.due << c.failed << c.scheduled;
        EXPECT_EQ(boards::takeawayStatusBadge(status), c.takeaway) << c.due << c.failed << c.scheduled;
    }
}

TEST(TakeawayTexts, ShortDateTime)
{
    EXPECT_EQ(boards::formatTakeawayShortDateTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), "07/03 09:05");
}

TEST(PaidWatermark, OnlyOnASettledSessionStillOpen)
{
    RoomTableState paid = session("p", at(12, 0));
    paid.lines = {orders::RoomOrderLine{.id = "l1", .quantity = 1, .unitPrice = 10}};
    paid.payments = {orders::RoomPaymentEntry{.amount = 10}};
    EXPECT_TRUE(boards::showsPaidWatermark(paid));
    // Paying 4 of the 10 due is not enough for the watermark.
    RoomTableState partly = paid;
    partly.payments = {orders::RoomPaymentEntry{.amount = 4}};
    EXPECT_FALSE(boards::showsPaidWatermark(partly));
    // Still fully paid, so the closed state alone is what removes the watermark here.
    RoomTableState closed = paid;
    closed.isOpen = false;
    closed.isClosed = true;
    EXPECT_FALSE(boards::showsPaidWatermark(closed));
}
