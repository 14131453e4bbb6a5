#include "features/workspace/application/ticket_actions.h"

#include "support/controller_fixture.h"
#include "tests/features/orders/application/actions_fixture.h"

#include "core/session/session_providers.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"

using namespace orderstest;
using namespace workspace;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

// Two devices on one embedded database file: the second one serves and closes the
// table, the first one runs the orders page over the live list of closed sessions.
class TwoDevicesWorkspaceTest : public ActionsFixture {
protected:
    TwoDevicesWorkspaceTest()
    {
        workspacetest::givePageSources(m_container, std::make_shared<kvstore::FileKeyValueStore>(m_boxes.path()),
                                       m_clock);
        m_container.overrideWith(orders::recentClosedRoomTablesProvider,
                                 orders::recentClosedRoomTablesProvider.create());
        m_container.overrideWithValue(orders::firestoreRoomOrdersStoreProvider, m_cashier.device.store);
        m_container.overrideWithValue(numbering::leaseServiceProvider, m_cashier.device.leases);
        m_container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        m_container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                      restaurant::RestaurantProfile::defaults());
        m_page = std::make_unique<OrdersPageController>(m_container, OrdersPageController::Options{});
        QObject::connect(m_page.get(), &OrdersPageController::messageShown,
                         [this](const QString &message) { m_messages.append(message); });
        m_page->start();
        m_services.orders = m_cashier.controller;
        m_services.openOrderPage = [this](const QString &id) { m_openedOrderPages.append(id); };
    }

    // A paid table served on the waiter's device, then closed there.
    RoomTableState closeOnWaiterDevice()
    {
        RoomTableState table = workspacetest::closedTable(QStringLiteral("table_served"), 7, 18.0,
                                                          QDateTime::fromMSecsSinceEpoch(m_clock->nowMicros() / 1000));
        table.lines.first().printerRoles = {QStringLiteral("caisse")};
        table.isOpen = true;
        table.isClosed = false;
        table.closedAt.reset();
        table.isPaid = true;
        seedSeen(m_waiter, table);
        orders::SessionLifecycleActions lifecycle(m_waiter.controller);
        EXPECT_EQ(runTask(lifecycle.closeTable(table.id)), QStringLiteral("Table cloturee et deplacee vers Caisse."));
        return table;
    }

    std::optional<RoomTableState> listed(const QString &id) const
    {
        for (const RoomTableState &session : m_page->content().filtered) {
            if (session.id == id)
                return session;
        }
        return std::nullopt;
    }

    ControlledDevice m_cashier = makeControlledDevice(QStringLiteral("cashier"));
    ControlledDevice m_waiter = makeControlledDevice(QStringLiteral("waiter"));
    QTemporaryDir m_boxes;
    state::ProviderContainer m_container;
    std::unique_ptr<OrdersPageController> m_page;
    TicketActionServices m_services;
    QStringList m_messages;
    QStringList m_openedOrderPages;
};

TEST_F(TwoDevicesWorkspaceTest, ATicketClosedElsewhereIsCollectedHereAndReopened)
{
    const RoomTableState table = closeOnWaiterDevice();
    ASSERT_TRUE(waitUntil([&] { return listed(table.id).has_value(); }));
    const TicketActions actions(*m_page, m_services);

    runTask(actions.markTicketUnpaid(*listed(table.id)));
    EXPECT_EQ(m_messages.last(), QStringLiteral("Ticket repasse en non regle."));
    ASSERT_TRUE(waitUntil([&] { return listed(table.id) && !listed(table.id)->isPaid; }));
    EXPECT_EQ(m_page->content().summary.toCollect, 18.0);

    const payment::CashPaymentMethod cheque = payment::CashRegisterSettings::defaults().enabledPaymentMethods().at(2);
    runTask(actions.markTicketPaid(*listed(table.id), cheque));
    EXPECT_EQ(m_messages.last(), QStringLiteral("Ticket marque comme regle (Cheque)."));
    const RoomTableState seenByWaiter = stored(table.id);
    EXPECT_TRUE(seenByWaiter.isPaid);
    EXPECT_EQ(seenByWaiter.paymentMethodKey, QStringLiteral("check"));
    ASSERT_TRUE(waitUntil([&] { return listed(table.id) && listed(table.id)->isPaid; }));

    m_page->selectTicket(table.id);
    runTask(actions.reopenTicket(*listed(table.id)));
    EXPECT_EQ(m_messages.last(), QStringLiteral("Table rouverte."));
    EXPECT_EQ(m_openedOrderPages, QStringList{table.id});
    EXPECT_TRUE(waitUntil([&] { return !listed(table.id); }));
    EXPECT_NE(m_page->selectedId(), table.id);
}

TEST_F(TwoDevicesWorkspaceTest, ReopeningAMergedTicketStaysOnThePage)
{
    RoomTableState merged = workspacetest::closedTable(QStringLiteral("table_merged"), 8, 9.0,
                                                       QDateTime::fromMSecsSinceEpoch(m_clock->nowMicros() / 1000));
    merged.mergedIntoTableId = QStringLiteral("table_other");
    seed(merged);
    runTask(TicketActions(*m_page, m_services).reopenTicket(merged));
    EXPECT_EQ(m_messages.last(), QStringLiteral("Impossible de rouvrir un ticket deja fusionne."));
    EXPECT_TRUE(m_openedOrderPages.isEmpty());
}

} // namespace
