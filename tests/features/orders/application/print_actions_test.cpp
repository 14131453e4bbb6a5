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

const QString kId = QStringLiteral("table_3");


class PrintActionsTest : public ActionsFixture {
protected:
    ControlledDevice m_a = makeDeviceA();
    RoomOrderPrintActions m_actions{m_a.controller};

    ControlledDevice makeDeviceA() { return makeControlledDevice(QStringLiteral("user-a")); }
    void seedSeen(const RoomTableState &state) { ActionsFixture::seedSeen(m_a, state); }
    QList<Status> storedStatuses()
    {
        QList<Status> out;
        for (const auto &line : stored(kId).lines)
            out << line.sendStatus;
        return out;
    }
};

} // namespace

TEST_F(PrintActionsTest, MarksMoveOnlyThePrintedLinesUnderTheirKeys)
{
    const QList<RoomOrderLine> lines{routedPizza("both", {"bar", "cuisine"}), routedPizza("bar", {"bar"}),
                                     routedPizza("kitchen", {"cuisine"})};
    const struct {
        const char *key;
        std::function<QCoro::Task<void>()> run;
        QList<Status> statuses;
    } cases[] = {
        {"mark_pending_bar_as_sent", [&] { return m_actions.markPendingBarAsSent(kId, {" both ", "kitchen"}); },
         {Status::sentBar, Status::pending, Status::pending}},
        {"mark_pending_kitchen_as_sent", [&] { return m_actions.markPendingKitchenAsSent(kId, {"both", "kitchen"}); },
         {Status::sentAll, Status::pending, Status::sentAll}},
        {"mark_pending_all_as_sent", [&] { return m_actions.markPendingAllAsSent(kId, {"both", "bar", "kitchen"}); },
         {Status::sentAll, Status::sentAll, Status::sentAll}},
        {"mark_pending_line_ids_bar_as_sent",
         [&] { return m_actions.markPendingLineIdsForRoleAsSent(kId, {"both", "bar"}, PrinterRole::bar); },
         {Status::sentBar, Status::sentAll, Status::pending}},
        {"mark_pending_line_ids_cuisine_as_sent",
         [&] { return m_actions.markPendingLineIdsForRoleAsSent(kId, {"both"}, PrinterRole::cuisine); },
         {Status::sentAll, Status::pending, Status::pending}},
    };
    for (const auto &c : cases) {
        seedSeen(openTable(kId, 3).copyWith({.lines = lines}));
        runTask(c.run());
        EXPECT_EQ(lastAction(kId), c.key);
        EXPECT_EQ(storedStatuses(), c.statuses) << c.key;
        EXPECT_EQ(stored(kId).revision, 1) << c.key;
    }
}

TEST_F(PrintActionsTest, NothingToMoveWritesNothing)
{
    seed(openTable(kId, 3).copyWith({.lines = QList{routedPizza("done", {"cuisine"}, Status::sentAll),
                                                    routedPizza("pending", {"bar", "cuisine"})}}));
    runTask(m_actions.markPendingKitchenAsSent(kId, {"done"}));
    runTask(m_actions.markPendingBarAsSent(kId, {"  ", ""}));
    runTask(m_actions.markPendingLineIdsForRoleAsSent(kId, {"pending"}, PrinterRole::caisse));
    runTask(m_actions.markPendingAllAsSent(QStringLiteral("table_missing"), {"pending"}));
    EXPECT_EQ(stored(kId).revision, 0);
}

TEST_F(PrintActionsTest, SuiteIsClaimedOnce)
{
    seed(openTable(kId, 3).copyWith(
        {.lines = QList{routedPizza("e", {"cuisine"}, Status::sentAll, orders::RoomLineCourse::entree),
                        routedPizza("m", {"cuisine"}, Status::sentAll)}}));
    ASSERT_EQ(orders::claimableSuitePlateCount(stored(kId)), 1);
    runTask(m_actions.markSuiteClaimed(kId));
    EXPECT_EQ(lastAction(kId), "mark_suite_claimed");
    EXPECT_EQ(stored(kId).suiteClaimedAt, m_clock->now());
    EXPECT_EQ(orders::claimableSuitePlateCount(stored(kId)), 0);
    runTask(m_actions.markSuiteClaimed(kId));
    EXPECT_EQ(stored(kId).revision, 1);
}

TEST_F(PrintActionsTest, LinesAddedOnAnotherDeviceWhileTheTicketPrintsStayPending)
{
    ControlledDevice b = makeControlledDevice(QStringLiteral("user-b"));
    seedSeen(openTable(kId, 3).copyWith({.lines = QList{routedPizza("printed", {"bar"})}}));
    const QStringList handedToPrint{"printed"};

    orders::RoomOrderCatalogActions onB(b.controller);
    runTask(onB.addManualLine(routedPizza("late", {"bar"}), kId));
    ASSERT_EQ(stored(kId).lines.size(), 2);

    runTask(m_actions.markPendingBarAsSent(kId, handedToPrint));
    EXPECT_EQ(storedStatuses(), (QList<Status>{Status::sentAll, Status::pending}));
    EXPECT_TRUE(stored(kId).hasPendingLines()) << "the late line still goes to the bar";
}
