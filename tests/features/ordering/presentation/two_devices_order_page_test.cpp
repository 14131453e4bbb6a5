// Two devices of one restaurant, on one embedded database file and through a document
// server: the cashier's order page of a table the waiter's device closes.
#include "recording_print_port.h"

#include "features/orders/application/device_orders.h"
#include "support/run_task.h"
#include "support/two_device_documents.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/ordering/presentation/room_order_page_model.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/data/room_orders_normalization.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "platform/state/provider_container.h"
#include "tests/support/wait_limit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using ordering::RoomOrderPageModel;
using orders::RoomTableState;
using testsupport::Backend;
using testsupport::runTask;

// Sits in the global namespace, where QString lives, so that GoogleTest finds it by argument
// lookup and prints the text in a failed comparison.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Both devices are opened on this id and stored() builds its path from it; with different ids they
// would not share a session.
const QString kRestaurant = QStringLiteral("resto_1");

// Runs the event loop in slices of at most 10 ms, since changes from the other device can only
// arrive while events are handled. The condition is checked once more after the deadline, so one
// met in the last slice still counts. A timeout gives false and fails nothing by itself, hence the
// ASSERT_TRUE around the calls.
bool waitUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(testsupport::kWaitLimitMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Looks in the device's own list, so true means that the session has reached this device, not
// merely the database.
bool lists(const orderstest::DeviceOrders &device, const QString &id)
{
    for (const RoomTableState &table : device.controller->tables())
        if (table.id == id)
            return true;
    return false;
}

// Runs each test once per backend, with two controllers on one restaurant and a page wired to the
// cashier's. Members are destroyed in reverse order, so the page and the scope go before the
// container they depend on.
class TwoDevicesOrderPageTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // When the test is skipped here neither device has a controller yet, and GoogleTest still
        // calls TearDown, which is why that method checks for null.
        if (GetParam() == Backend::remote)
            ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        m_documents = std::make_unique<testsupport::TwoDeviceDocuments>(GetParam());
        // Kept as a member because stored() reads through it later; the cashier's store is only
        // passed on to the device and the container.
        m_waiterDocuments = m_documents->open(QStringLiteral("waiter"));
        const auto cashierDocuments = m_documents->open(QStringLiteral("cashier"));
        // The one fake clock is passed twice to each device, so both devices and the page below
        // share the same time.
        m_cashier = orderstest::openDeviceOrders(cashierDocuments, kRestaurant, QStringLiteral("cashier"), m_clock, m_clock);
        m_waiter = orderstest::openDeviceOrders(m_waiterDocuments, kRestaurant, QStringLiteral("waiter"), m_clock, m_clock);
        // The cashier's order page, as the application gives it its sources.
        m_container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        m_container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        // The same store the cashier's controller was opened on, so the page and that controller
        // see the same documents.
        m_container.overrideWithValue(core::documentStoreProvider, cashierDocuments);
        m_container.overrideWithValue(core::activeRestaurantScopeProvider, kRestaurant);
        // The port marks through the cashier's controller, the one the page is given too, so its
        // marks would show in the list the page follows.
        m_container.overrideWithValue(printing::orderPrintPortProvider,
                                      std::shared_ptr<printing::OrderPrintPort>(
                                          std::make_shared<orderstest::RecordingPrintPort>(m_cashier.controller)));
        // No queued jobs and, just below, no print jobs: the page starts with no printing state
        // that could influence the test.
        m_container.overrideWith(printing::printerQueuedJobsForTableProvider,
                                 [](state::Ref &, const QString &) { return QList<printing::PrinterQueuedJob>{}; });
        m_container.overrideWithValue(printing::syncPrintJobsStreamProvider, QList<printing::PrintJob>{});
        m_container.overrideWithValue(orders::roomOrderControllerProvider, m_cashier.controller);
    }

    void TearDown() override
    {
        // The page goes first, while the scope, the container and the controllers it follows are
        // all still alive.
        m_page.reset();
        for (const auto *device : {&m_cashier, &m_waiter})
            if (device->controller)
                device->controller->dispose();
    }

    // What the shared database holds, not a device's own copy.
    RoomTableState stored(const QString &id)
    {
        const QString path = QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurant, id);
        // Asks for the server's copy explicitly, so that a value cached by the waiter's store
        // cannot answer instead.
        const docdb::DocumentSnapshot snapshot = runTask(m_waiterDocuments->getDocument(path, docdb::Source::Server));
        return RoomTableState::fromMap(id, orders::normalizeFirestoreMap(snapshot.data));
    }

    std::unique_ptr<testsupport::TwoDeviceDocuments> m_documents;
    std::shared_ptr<docdb::DocumentStore> m_waiterDocuments;
    std::shared_ptr<core::FakeClock> m_clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 3, 14), QTime(20, 0), Qt::LocalTime));
    orderstest::DeviceOrders m_cashier;
    orderstest::DeviceOrders m_waiter;
    state::ProviderContainer m_container;
    // Refers to m_container and must stay declared after it.
    view_model::ProviderScope m_scope{m_container};
    std::unique_ptr<RoomOrderPageModel> m_page = std::make_unique<RoomOrderPageModel>();
};

// The page open on the cashier's device follows its session: once the waiter's device closed
// it, it no longer offers the session's actions ("Table introuvable."), and an article added
// from a picker left open is refused with the guard's message, nothing written.
TEST_P(TwoDevicesOrderPageTest, ASessionClosedOnAnotherDeviceLeavesThePageClosed)
{
    const QString id = runTask(m_cashier.controller->addTable()).state.id;
    // The scope comes before the table id, so the page has its sources when it looks the session
    // up. The cashier created the table itself, so no wait is needed before found().
    m_page->setScope(&m_scope);
    m_page->setTableId(id);
    ASSERT_TRUE(m_page->found());
    // The waiter hears of the new table only through the shared documents; closing it before it is
    // listed there would test something else.
    ASSERT_TRUE(waitUntil([&] { return lists(m_waiter, id); }));

    // Attached before the closing, so a request sent at any moment from then on would be counted.
    QSignalSpy closeRequests(m_page.get(), &RoomOrderPageModel::closeRequested);
    EXPECT_EQ(runTask(orders::SessionLifecycleActions(m_waiter.controller).closeTable(id)),
              QStringLiteral("Table cloturee et deplacee vers Caisse."));
    // The closing was made on the other device, so the cashier's page changes only after events
    // have been handled.
    ASSERT_TRUE(waitUntil([&] { return !m_page->found(); }));
    EXPECT_EQ(m_page->header()->title(), QStringLiteral("Commande"));
    EXPECT_EQ(closeRequests.count(), 0) << "a session the list dropped shows as not found";

    orders::RoomCatalogItemAdditionRequest request;
    request.category.id = QStringLiteral("pizzas");
    request.category.name = QStringLiteral("Pizzas");
    request.item.id = QStringLiteral("reine");
    // The item repeats the id of its category, so both halves of the request agree.
    request.item.categoryId = request.category.id;
    request.item.name = QStringLiteral("Reine");
    request.unitPrice = 12.5;
    // Calls the action directly on the cashier's controller, as a picker still open would,
    // although the page no longer finds the session.
    EXPECT_EQ(runTask(orders::RoomOrderCatalogActions(m_cashier.controller).addCatalogItemsBatch(id, {request})),
              QStringLiteral("Cette commande est deja cloturee dans Firestore et ne peut pas etre modifiee."));
    // Read after the refused addition: still closed and without lines, so neither the session nor
    // its content was touched.
    const RoomTableState closed = stored(id);
    EXPECT_TRUE(closed.isClosed);
    EXPECT_TRUE(closed.lines.isEmpty());
}

// Names each run after its backend, so a failure tells which one it came from.
INSTANTIATE_TEST_SUITE_P(Backends, TwoDevicesOrderPageTest, ::testing::Values(Backend::embedded, Backend::remote),
                         [](const auto &info) { return testsupport::backendName(info.param); });

} // namespace
