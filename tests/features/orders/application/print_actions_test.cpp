/*
 * Checks how marking lines as sent changes a stored table once a ticket has gone to the bar, the
 * kitchen or both. The tests seed a table, run marking calls through device A's controller, then
 * read the table back from the store. The revision counts the writes: it starts at 0, a marking
 * that changes something brings it to 1, and one with nothing to do leaves it alone. The last test
 * adds a second device to show that marking goes by the ids handed over, not by whatever is
 * pending at that moment.
 */
#include "actions_fixture.h"

#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/domain/order_lines.h"

#include <gmock/gmock.h>

using namespace orderstest;
using namespace orders::testing;
using catalog::PrinterRole;
using orders::RoomOrderLine;
using orders::RoomOrderPrintActions;
using orders::RoomTableState;
using Status = orders::RoomLineSendStatus;
using testsupport::runTask;

namespace {

const QString kPrintTable = QStringLiteral("table_3");


class PrintActionsTest : public ActionsFixture {
protected:
    // Must stay above m_actions: members are built in declaration order, and m_actions takes this
    // device's controller.
    ControlledDevice m_a = makeDeviceA();
    RoomOrderPrintActions m_actions{m_a.controller};

    ControlledDevice makeDeviceA() { return makeControlledDevice(QStringLiteral("user-a")); }
    // Hides the base method of the same name, hence the qualified call.
    void seedSeen(const RoomTableState &state) { ActionsFixture::seedSeen(m_a, state); }
    QList<Status> storedStatuses()
    {
        QList<Status> out;
        for (const auto &line : stored(kPrintTable).lines)
            out << line.sendStatus;
        return out;
    }
};

} // namespace

TEST_F(PrintActionsTest, MarksMoveOnlyThePrintedLinesUnderTheirKeys)
{
    const QList<RoomOrderLine> lines{routedPizza("both", {"bar", "cuisine"}), routedPizza("bar", {"bar"}),
                                     routedPizza("kitchen", {"cuisine"})};
    // A line routed to one printer goes straight to sentAll once that printer is done. For "both",
    // the bar gives sentBar, while the kitchen is expected to give sentAll at once. The spaces in
    // " both " show that ids are trimmed before matching; an id whose line has no route to the
    // printer, such as "kitchen" for the bar, is passed over.
    const struct {
        const char *key;
        std::function<QCoro::Task<void>()> run;
        QList<Status> statuses;
    } cases[] = {
        {"mark_pending_bar_as_sent", [&] { return m_actions.markPendingBarAsSent(kPrintTable, {" both ", "kitchen"}); },
         {Status::sentBar, Status::pending, Status::pending}},
        {"mark_pending_kitchen_as_sent", [&] { return m_actions.markPendingKitchenAsSent(kPrintTable, {"both", "kitchen"}); },
         {Status::sentAll, Status::pending, Status::sentAll}},
        {"mark_pending_all_as_sent", [&] { return m_actions.markPendingAllAsSent(kPrintTable, {"both", "bar", "kitchen"}); },
         {Status::sentAll, Status::sentAll, Status::sentAll}},
        {"mark_pending_line_ids_bar_as_sent",
         [&] { return m_actions.markPendingLineIdsForRoleAsSent(kPrintTable, {"both", "bar"}, PrinterRole::bar); },
         {Status::sentBar, Status::sentAll, Status::pending}},
        {"mark_pending_line_ids_cuisine_as_sent",
         [&] { return m_actions.markPendingLineIdsForRoleAsSent(kPrintTable, {"both"}, PrinterRole::cuisine); },
         {Status::sentAll, Status::pending, Status::pending}},
    };
    for (const auto &c : cases) {
        // Seeding inside the loop puts the three lines back to pending and the revision back to 0,
        // so each case expects 1 whatever ran before it.
        seedSeen(openTable(kPrintTable, 3).copyWith({.lines = lines}));
        runTask(c.run());
        EXPECT_EQ(lastAction(kPrintTable), c.key);
        EXPECT_EQ(storedStatuses(), c.statuses) << c.key;
        EXPECT_EQ(stored(kPrintTable).revision, 1) << c.key;
    }
}

TEST_F(PrintActionsTest, NothingToMoveWritesNothing)
{
    seed(openTable(kPrintTable, 3).copyWith({.lines = QList{routedPizza("done", {"cuisine"}, Status::sentAll),
                                                    routedPizza("pending", {"bar", "cuisine"})}}));
    // Four ways to have nothing to do: a line already sent, ids that are blank once trimmed, a
    // role the line is not routed to, and a table that is not stored.
    runTask(m_actions.markPendingKitchenAsSent(kPrintTable, {"done"}));
    runTask(m_actions.markPendingBarAsSent(kPrintTable, {"  ", ""}));
    runTask(m_actions.markPendingLineIdsForRoleAsSent(kPrintTable, {"pending"}, PrinterRole::caisse));
    runTask(m_actions.markPendingAllAsSent(QStringLiteral("table_missing"), {"pending"}));
    EXPECT_EQ(stored(kPrintTable).revision, 0);
}

TEST_F(PrintActionsTest, SuiteIsClaimedOnce)
{
    seed(openTable(kPrintTable, 3).copyWith(
        {.lines = QList{routedPizza("e", {"cuisine"}, Status::sentAll, orders::RoomLineCourse::entree),
                        routedPizza("m", {"cuisine"}, Status::sentAll)}}));
    // One of the two sent plates counts as claimable. Claiming brings the count to 0, so the
    // second call finds nothing to claim and the revision stays at 1.
    ASSERT_EQ(orders::claimableSuitePlateCount(stored(kPrintTable)), 1);
    runTask(m_actions.markSuiteClaimed(kPrintTable));
    EXPECT_EQ(lastAction(kPrintTable), "mark_suite_claimed");
    EXPECT_EQ(stored(kPrintTable).suiteClaimedAt, m_clock->now());
    EXPECT_EQ(orders::claimableSuitePlateCount(stored(kPrintTable)), 0);
    runTask(m_actions.markSuiteClaimed(kPrintTable));
    EXPECT_EQ(stored(kPrintTable).revision, 1);
}

TEST_F(PrintActionsTest, LinesAddedOnAnotherDeviceWhileTheTicketPrintsStayPending)
{
    ControlledDevice b = makeControlledDevice(QStringLiteral("user-b"));
    seedSeen(openTable(kPrintTable, 3).copyWith({.lines = QList{routedPizza("printed", {"bar"})}}));
    // The ids are fixed before the other device adds its line. Taking them from the store after
    // the add would include "late" and mark it as sent without a ticket.
    const QStringList handedToPrint{"printed"};

    orders::RoomOrderCatalogActions onB(b.controller);
    runTask(onB.addManualLine(routedPizza("late", {"bar"}), kPrintTable));
    ASSERT_EQ(stored(kPrintTable).lines.size(), 2);

    runTask(m_actions.markPendingBarAsSent(kPrintTable, handedToPrint));
    EXPECT_EQ(storedStatuses(), (QList<Status>{Status::sentAll, Status::pending}));
    EXPECT_TRUE(stored(kPrintTable).hasPendingLines()) << "the late line still goes to the bar";
}
