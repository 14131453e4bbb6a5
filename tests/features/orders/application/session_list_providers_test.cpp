/*
 * Checks the session list providers through a provider container whose store, number leases,
 * clock, timers and restaurant profile are replaced by values the test controls. Sessions are
 * seeded first, then a subscription to a list provider collects ids as values arrive. Delivery is
 * asynchronous, so the tests wait on the collected ids before they compare anything else.
 */
#include "actions_fixture.h"

#include "features/orders/data/room_orders_repository.h"
#include "features/orders/domain/order_lines.h"

#include "core/session/session_providers.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"

#include <gmock/gmock.h>

using namespace orderstest;
using orders::RoomTableState;

namespace {

class SessionListProvidersTest : public ActionsFixture {
protected:
    Device m_device = makeDevice();
    // Declared after m_device, so it is destroyed before the device whose store and leases it was
    // given.
    state::ProviderContainer m_container;

    SessionListProvidersTest()
    {
        m_container.overrideWithValue(orders::firestoreRoomOrdersStoreProvider, m_device.store);
        m_container.overrideWithValue(numbering::leaseServiceProvider, m_device.leases);
        m_container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        // The same m_clock object serves as clock and as timer factory, so the time the providers
        // read and their timers come from one source.
        m_container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        m_container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                      restaurant::RestaurantProfile::defaults());
    }

    static QStringList ids(const QList<RoomTableState> &sessions) { return orders::testing::idsOf(sessions); }
};

} // namespace

TEST_F(SessionListProvidersTest, ListsFollowTheStoredSessions)
{
    // table_b is seeded before table_a but expected after it, so the order of the list is not that
    // of the writes.
    seed(openTable(QStringLiteral("table_b"), 2));
    seed(openTable(QStringLiteral("table_a"), 2));
    RoomTableState takeaway = openTable(QStringLiteral("table_t"), 1);
    takeaway.sessionKind = orders::OrderSessionKind::takeaway;
    takeaway.lines = {orders::RoomOrderLine{.id = QStringLiteral("l1"), .printerRoles = {QStringLiteral("cuisine")}}};
    seed(takeaway);

    QStringList open;
    auto subscription = m_container.listen(orders::openRoomTablesProvider,
                                           [&open](const QList<RoomTableState> &tables) { open = ids(tables); });
    ASSERT_TRUE(waitUntil([&] { return open == QStringList{"table_a", "table_b"}; })) << open.join(',').toStdString();
    EXPECT_EQ(ids(m_container.read(orders::openTakeawayOrdersProvider)), QStringList{"table_t"});
    EXPECT_EQ(ids(m_container.read(orders::deliveryTakeawayOrdersProvider)), QStringList{"table_t"});

    // Seeding the same id again closes the session while the subscription is alive: the list has
    // to shrink from two ids to one without a new listen.
    seed(openTable(QStringLiteral("table_b"), 2).copyWith({.isOpen = false, .isClosed = true}));
    EXPECT_TRUE(waitUntil([&] { return open == QStringList{"table_a"}; }));
}

TEST_F(SessionListProvidersTest, RecentlyClosedLeaveOutOldAndEmptySessions)
{
    const RoomTableState closed = openTable(QStringLiteral("x"), 1).copyWith(
        {.covers = 2, .isOpen = false, .isClosed = true, .closedAt = m_clock->now().addSecs(-3600)});
    seed(closed);
    // Differs from the listed session by its id and its zero covers, which is what keeps it out.
    // The next one differs by its closing date, 31 days back instead of one hour.
    RoomTableState empty = closed.copyWith({.covers = 0});
    empty.id = QStringLiteral("empty");
    seed(empty);
    RoomTableState old = closed.copyWith({.closedAt = m_clock->now().addDays(-31)});
    old.id = QStringLiteral("old");
    seed(old);

    // Empty until a first value arrives, which tells "nothing delivered yet" apart from "an empty
    // list was delivered".
    std::optional<QStringList> listed;
    auto subscription = m_container.listen(
        orders::recentClosedRoomTablesProvider, [&listed](const state::AsyncValue<QList<RoomTableState>> &value) {
            if (const auto *sessions = value.valueOrNull())
                listed = ids(*sessions);
        });
    ASSERT_TRUE(waitUntil([&] { return listed.has_value(); }));
    EXPECT_EQ(*listed, QStringList{"x"});
}
