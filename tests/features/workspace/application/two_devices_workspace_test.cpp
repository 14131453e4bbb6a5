// Two devices of one restaurant, on one embedded database file and through a document
// server: the waiter's device closes a table, the cashier's orders page lists it, collects
// it and reopens it, with the real order store and controller on both.
#include "features/orders/data/room_orders_repository.h"
#include "features/workspace/application/ticket_actions.h"

#include "features/orders/application/device_orders.h"
#include "support/controller_fixture.h"
#include "support/two_device_documents.h"

#include "core/session/session_providers.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "features/orders/data/room_orders_normalization.h"
#include "features/restaurant/application/restaurant_profile_providers.h"

using namespace workspace;
using orders::RoomTableState;
using testsupport::Backend;
using testsupport::runTask;
using workspacetest::waitUntil;

// gtest finds this printer by argument-dependent lookup, so it has to stay in the global
// namespace, where QString lives, and not move into the anonymous one below. With it, a failed
// comparison shows quoted text instead of a list of characters.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kRestaurant = QStringLiteral("resto_1");

// One device: its own connection, order store and controller.
struct Device : orderstest::DeviceOrders {
    // Kept beside the controller so that a test can write to the shared database as this device,
    // and read from it, without going through the order store.
    std::shared_ptr<docdb::DocumentStore> documents;
};

// The provider container and the page belong to the cashier's device only. The waiter has no page:
// it acts through its controller and its document connection, and its changes reach the page
// through the shared database. Each test runs once per backend.
class TwoDevicesWorkspaceTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The skip comes before anything is opened. gtest still calls TearDown after it, which is
        // why TearDown has to accept a null page and null controllers.
        if (GetParam() == Backend::remote)
            ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        m_documents = std::make_unique<testsupport::TwoDeviceDocuments>(GetParam());
        m_cashier = openDevice(QStringLiteral("cashier"));
        m_waiter = openDevice(QStringLiteral("waiter"));
        workspacetest::givePageSources(m_container, std::make_shared<kvstore::FileKeyValueStore>(m_documents->folder("boxes")),
                                       m_clock);
        // These overrides come after givePageSources so that they have the last word: the closed
        // tables on the page then come from the providers' own create functions, fed by the store
        // set below, and not from a prepared list.
        m_container.overrideWith(orders::recentClosedRoomTablesProvider, orders::recentClosedRoomTablesProvider.create());
        m_container.overrideWith(orders::recentClosedRoomTablesHeadProvider,
                                 orders::recentClosedRoomTablesHeadProvider.create());
        // The page reads through the same store and lease service as m_cashier.controller, so an
        // action run on the controller and the list on the page concern one device.
        m_container.overrideWithValue(orders::firestoreRoomOrdersStoreProvider, m_cashier.store);
        m_container.overrideWithValue(numbering::leaseServiceProvider, m_cashier.leases);
        // The fake clock is also the timer factory, so the page's timers follow test time rather
        // than real time.
        m_container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        m_container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                      restaurant::RestaurantProfile::defaults());
        m_page = std::make_unique<OrdersPageController>(m_container, OrdersPageController::Options{});
        // Connected before start() so that a message sent while the page starts is recorded too.
        // The lambda captures the fixture, and the connection ends when TearDown destroys the
        // page.
        QObject::connect(m_page.get(), &OrdersPageController::messageShown,
                         [this](const QString &message) { m_messages.append(message); });
        m_page->start();
        // Ticket actions run on the cashier's controller. Opening an order page is only recorded,
        // as an id, so that a test can check whether it was asked for.
        m_services.orders = m_cashier.controller;
        m_services.openOrderPage = [this](const QString &id) { m_openedOrderPages.append(id); };
    }

    void TearDown() override
    {
        // The page goes first, while the controller and store it works with are still alive.
        m_page.reset();
        for (const Device *device : {&m_cashier, &m_waiter})
            if (device->controller)
                device->controller->dispose();
    }

    Device openDevice(const QString &name)
    {
        Device device;
        device.documents = m_documents->open(name);
        // Only the DeviceOrders part of the device is assigned, so the documents connection set
        // just above is kept and the orders use that same connection.
        static_cast<orderstest::DeviceOrders &>(device) = orderstest::openDeviceOrders(device.documents, kRestaurant, name, m_clock, m_clock);
        return device;
    }

    static QString tablePath(const QString &id)
    {
        return QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurant, id);
    }

    // What the device reads from the shared database, not from its own copy.
    static RoomTableState storedOn(const Device &device, const QString &id)
    {
        const docdb::DocumentSnapshot snapshot = runTask(device.documents->getDocument(tablePath(id), docdb::Source::Server));
        return RoomTableState::fromMap(id, orders::normalizeFirestoreMap(snapshot.data));
    }

    // A paid table served on the waiter's device, then closed there.
    RoomTableState closeOnWaiterDevice(const QString &id, qint64 number)
    {
        // The builder gives a closed ticket; the lines below turn it back into an open, paid
        // table. The clock counts microseconds, hence the division by 1000 to get milliseconds.
        RoomTableState table = workspacetest::closedTable(id, number, 18.0,
                                                          QDateTime::fromMSecsSinceEpoch(m_clock->nowMicros() / 1000));
        table.isOpen = true;
        table.isClosed = false;
        table.closedAt.reset();
        table.isPaid = true;
        // This write bypasses the controller, so the table has to come back through the database
        // before the controller knows it. The wait below keeps closeTable from running on a table
        // it has not received yet.
        runTask(m_waiter.documents->set(tablePath(id), table.toMap()));
        EXPECT_TRUE(waitUntil([&] {
            for (const RoomTableState &shown : m_waiter.controller->tables())
                if (shown.id == id)
                    return true;
            return false;
        }));
        orders::SessionLifecycleActions lifecycle(m_waiter.controller);
        EXPECT_EQ(runTask(lifecycle.closeTable(id)), QStringLiteral("Table cloturee et deplacee vers Caisse."));
        return table;
    }

    // Looks in the filtered list, so a ticket hidden by the page's filters counts as absent. It
    // returns a copy, which stays valid when the page refreshes its content during an action.
    std::optional<RoomTableState> listed(const QString &id) const
    {
        for (const RoomTableState &session : m_page->content().filtered)
            if (session.id == id)
                return session;
        return std::nullopt;
    }

    // Declared first, so destroyed last, after the page, the container and both devices.
    std::unique_ptr<testsupport::TwoDeviceDocuments> m_documents;
    std::shared_ptr<core::FakeClock> m_clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 3, 14), QTime(21, 0), Qt::LocalTime));
    Device m_cashier;
    Device m_waiter;
    state::ProviderContainer m_container;
    std::unique_ptr<OrdersPageController> m_page;
    TicketActionServices m_services;
    QStringList m_messages;
    QStringList m_openedOrderPages;
};

TEST_P(TwoDevicesWorkspaceTest, ATicketClosedElsewhereIsCollectedHereAndReopened)
{
    const RoomTableState table = closeOnWaiterDevice(QStringLiteral("table_served"), 7);
    ASSERT_TRUE(waitUntil([&] { return listed(table.id).has_value(); }));
    const TicketActions actions(*m_page, m_services);

    // The ticket arrives already paid, so it is first set back to unpaid to have something to
    // collect: its 18.00 is then the whole amount due on the page.
    runTask(actions.markTicketUnpaid(*listed(table.id)));
    EXPECT_EQ(m_messages.last(), QStringLiteral("Ticket repasse en non regle."));
    ASSERT_TRUE(waitUntil([&] { return listed(table.id) && !listed(table.id)->isPaid; }));
    EXPECT_EQ(m_page->content().summary.toCollect, 18.0);

    // "Encaisser" then "Cheque".
    const payment::CashPaymentMethod cheque = payment::CashRegisterSettings::defaults().enabledPaymentMethods().at(2);
    // Guards the position used above: if the default methods change order, the test stops here
    // instead of paying with another method.
    ASSERT_EQ(cheque.label, QStringLiteral("Cheque"));
    runTask(actions.markTicketPaid(*listed(table.id), cheque));
    EXPECT_EQ(m_messages.last(), QStringLiteral("Ticket marque comme regle (Cheque)."));
    // There is no wait here: the payment must already be in the shared database when the task
    // ends. The stored key is "check", while the label shown is "Cheque".
    const RoomTableState seenByWaiter = storedOn(m_waiter, table.id);
    EXPECT_TRUE(seenByWaiter.isPaid);
    EXPECT_EQ(seenByWaiter.paymentMethodKey, QStringLiteral("check"));
    ASSERT_TRUE(waitUntil([&] { return listed(table.id) && listed(table.id)->isPaid; }));

    // Selected on purpose, so that the check below proves that a reopened ticket also loses the
    // selection when it leaves the list.
    m_page->selection().selectTicket(table.id);
    runTask(actions.reopenTicket(*listed(table.id)));
    EXPECT_EQ(m_messages.last(), QStringLiteral("Table rouverte."));
    EXPECT_EQ(m_openedOrderPages, QStringList{table.id});
    EXPECT_TRUE(waitUntil([&] { return !listed(table.id); }));
    EXPECT_NE(m_page->selection().selectedId(), table.id);
    EXPECT_TRUE(storedOn(m_waiter, table.id).isOpen);
}

TEST_P(TwoDevicesWorkspaceTest, ReopeningAMergedTicketStaysOnThePage)
{
    RoomTableState merged = workspacetest::closedTable(QStringLiteral("table_merged"), 8, 9.0,
                                                       QDateTime::fromMSecsSinceEpoch(m_clock->nowMicros() / 1000));
    merged.mergedIntoTableId = QStringLiteral("table_other");
    runTask(m_waiter.documents->set(tablePath(merged.id), merged.toMap()));
    ASSERT_TRUE(waitUntil([&] { return listed(merged.id).has_value(); }));
    // The temporary TicketActions lives until the end of the full expression, so it outlasts the
    // task that runTask waits for.
    runTask(TicketActions(*m_page, m_services).reopenTicket(*listed(merged.id)));
    EXPECT_EQ(m_messages.last(), QStringLiteral("Impossible de rouvrir un ticket deja fusionne."));
    EXPECT_TRUE(m_openedOrderPages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoDevicesWorkspaceTest, ::testing::Values(Backend::embedded, Backend::remote),
                         [](const auto &info) { return testsupport::backendName(info.param); });

} // namespace
