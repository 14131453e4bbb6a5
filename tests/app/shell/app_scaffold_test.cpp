/*
 * Checks when the shell shows its dot for unprinted lines and how its tabs follow the router. The
 * first test calls the predicate directly on single tables. The others drive a model through a
 * container whose room list they replace and through a router it is given: a new list must reach
 * the dot, and a tab or a location must show in the page and index. Signal spies count how often a
 * change is announced.
 */
#include "app/shell/app_scaffold_model.h"
#include "app/shell/pending_lines_provider.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/orders/application/room_order_providers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using orders::OrderSessionKind;
using orders::RoomLineSendStatus;
using orders::RoomTableState;
using shell::AppScaffoldModel;

// Makes table t1 with a single line l1 that has one printer role. open and closed are separate
// flags, so a case can describe a room that is neither, as "room not open" does.
RoomTableState session(OrderSessionKind kind, bool open, bool closed, RoomLineSendStatus status)
{
    RoomTableState table;
    table.id = QStringLiteral("t1");
    table.sessionKind = kind;
    table.isOpen = open;
    table.isClosed = closed;
    orders::RoomOrderLine line;
    line.id = QStringLiteral("l1");
    line.printerRoles = {QStringLiteral("cuisine")};
    line.sendStatus = status;
    table.lines = {line};
    return table;
}

TEST(PendingLinesTest, OnlyOpenDineInSessionsWithLinesWaitingForPrintCount)
{
    struct Case {
        const char *name;
        RoomTableState table;
        bool expected;
    };
    const Case cases[] = {
        {"open room, pending line", session(OrderSessionKind::room, true, false, RoomLineSendStatus::pending), true},
        {"open room, sent line", session(OrderSessionKind::room, true, false, RoomLineSendStatus::sentAll), false},
        {"takeaway, pending line", session(OrderSessionKind::takeaway, true, false, RoomLineSendStatus::pending),
         false},
        {"closed room, pending line", session(OrderSessionKind::room, false, true, RoomLineSendStatus::pending), false},
        {"room not open, pending line", session(OrderSessionKind::room, false, false, RoomLineSendStatus::pending),
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell::anyOpenRoomTableHasPendingLines({c.table}), c.expected) << c.name;
    EXPECT_FALSE(shell::anyOpenRoomTableHasPendingLines({}));
}

class AppScaffoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The room list is replaced before the model gets its scope, so the dot starts from no
        // tables.
        container.overrideWithValue(orders::roomTablesProvider, QList<RoomTableState>{});
        model.setRouter(router);
        model.setScope(&scope);
    }

    // Members are destroyed in reverse order: the model first, then the router and scope it was
    // given, then the container the scope refers to.
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
    navigation::AppRouter router;
    AppScaffoldModel model;
};

TEST_F(AppScaffoldTest, TheDotFollowsTheOpenSessionsAndChangesOnlyWhenItFlips)
{
    QSignalSpy flips(&model, &AppScaffoldModel::showPendingDotChanged);
    EXPECT_FALSE(model.showPendingDot());

    const auto pending = session(OrderSessionKind::room, true, false, RoomLineSendStatus::pending);
    container.overrideWithValue(orders::roomTablesProvider, QList<RoomTableState>{pending});
    EXPECT_TRUE(model.showPendingDot());

    // A second waiting table leaves the answer at true, so the count must stay at 1; the takeaway
    // then turns it false for flip 2.
    auto second = pending;
    second.id = QStringLiteral("t2");
    container.overrideWithValue(orders::roomTablesProvider, QList<RoomTableState>{pending, second});
    EXPECT_TRUE(model.showPendingDot());
    EXPECT_EQ(flips.count(), 1);

    const auto takeaway = session(OrderSessionKind::takeaway, true, false, RoomLineSendStatus::pending);
    container.overrideWithValue(orders::roomTablesProvider, QList<RoomTableState>{takeaway});
    EXPECT_FALSE(model.showPendingDot());
    EXPECT_EQ(flips.count(), 2);
}

TEST_F(AppScaffoldTest, TabsReplaceTheLocationAndOrdersSelectsTheSettingsTab)
{
    EXPECT_EQ(model.page(), AppScaffoldModel::Reservations);
    EXPECT_EQ(model.currentIndex(), 0);

    // Index 0 comes last because the model already stands on it; visited first, it would not prove
    // a move.
    const std::tuple<int, const char *, AppScaffoldModel::Page> tabs[] = {
        {1, "/tables", AppScaffoldModel::Tables},
        {2, "/takeaway", AppScaffoldModel::Takeaway},
        {3, "/delivery", AppScaffoldModel::Delivery},
        {4, "/settings", AppScaffoldModel::Settings},
        {0, "/reservations", AppScaffoldModel::Reservations},
    };
    for (const auto &[index, location, page] : tabs) {
        model.selectTab(index);
        EXPECT_EQ(model.location(), QString::fromLatin1(location));
        EXPECT_EQ(model.currentIndex(), index);
        EXPECT_EQ(model.page(), page);
    }

    // /orders has its own page but no tab: it borrows index 4, the one of /settings.
    router.go(QStringLiteral("/orders"));
    EXPECT_EQ(model.page(), AppScaffoldModel::Orders);
    EXPECT_EQ(model.currentIndex(), 4);
}

TEST_F(AppScaffoldTest, ReservationsTabDropsTheReservationIdOfTheLocation)
{
    router.go(QStringLiteral("/reservations?reservationId=r-9"));
    EXPECT_EQ(model.reservationId(), QStringLiteral("r-9"));

    // The spy starts after the router call, so it counts only the tab's move. Index 0 is already
    // current, yet selecting it must still drop the query.
    QSignalSpy moves(&model, &AppScaffoldModel::locationChanged);
    model.selectTab(0);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(model.location(), QStringLiteral("/reservations"));
    EXPECT_EQ(model.reservationId(), QString());
}

} // namespace
