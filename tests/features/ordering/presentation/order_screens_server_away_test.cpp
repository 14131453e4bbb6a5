// The order screens of a device cut off from the document server: a refused tap says why,
// and the picker keeps what was chosen until the server is back.
#include "recording_print_port.h"

#include "features/orders/application/device_orders.h"
#include "support/document_server_process.h"
#include "support/fake_clock.h"
#include "support/remote_device_store.h"
#include "support/run_task.h"
#include "tests/platform/docdb/remote/link_proxy.h"

#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/ordering/presentation/catalog_selection.h"
#include "features/ordering/presentation/order_line_actions.h"
#include "features/ordering/presentation/room_order_catalog_page_model.h"
#include "features/ordering/presentation/room_order_page_model.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/room_order_providers.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "platform/state/provider_container.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using orders::RoomTableState;
using testsupport::runTask;

namespace serveraway {
namespace {

const QString kRestaurant = QStringLiteral("resto_1");

// Keeps the Qt event loop running while it waits, in passes of at most 10 ms, so events queued on
// this thread still get delivered. It gives up after 15 seconds and returns the condition checked
// once more, so a change made by the last pass still counts.
bool waitUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(15000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Builds a chain: server process, proxy, remote store, device controller, page models. The link is
// broken at the proxy while the server process keeps running, so the orders written before a cut
// are still there once the link is restored.
class OrderScreensAwayFromTheServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        testsupport::DocumentServerProcess::Options options;
        options.openRules = true;
        m_server = std::make_unique<testsupport::DocumentServerProcess>(options);
        m_proxy = std::make_unique<LinkProxy>(m_server->port());
        // The device connects to the proxy's address and not to the server's port; otherwise
        // cutting the proxy would not touch it.
        auto remote = testsupport::openRemoteDevice(m_proxy->url(), m_folder.filePath(QStringLiteral("cashier")));
        // Registered before the pointer is moved into m_documents, where only the general
        // DocumentStore type is left. From here m_reached follows the link, and the waits of the
        // test rely on it.
        m_reach = remote->listenServerReach([this](bool up) { m_reached = up; });
        m_documents = std::shared_ptr<docdb::DocumentStore>(std::move(remote));
        ASSERT_TRUE(waitUntil([&] { return m_reached; }));
        // One fake clock fills both parameters, the clock and the timer factory, and the container
        // below hands out that same object for both.
        m_device = orderstest::openDeviceOrders(m_documents, kRestaurant, QStringLiteral("cashier"), m_clock, m_clock);
        m_container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        m_container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        m_container.overrideWithValue(core::documentStoreProvider, m_documents);
        m_container.overrideWithValue(core::activeRestaurantScopeProvider, kRestaurant);
        // The recording port is built from the controller, so this override has to come after
        // openDeviceOrders.
        m_container.overrideWithValue(printing::orderPrintPortProvider,
                                      std::shared_ptr<printing::OrderPrintPort>(
                                          std::make_shared<orderstest::RecordingPrintPort>(m_device.controller)));
        m_container.overrideWith(printing::printerQueuedJobsForTableProvider,
                                 [](state::Ref &, const QString &) { return QList<printing::PrinterQueuedJob>{}; });
        m_container.overrideWithValue(printing::syncPrintJobsStreamProvider, QList<printing::PrintJob>{});
        // The page models get the same controller that session() reads, so what a model changes is
        // what the test checks.
        m_container.overrideWithValue(orders::roomOrderControllerProvider, m_device.controller);

        catalog::CatalogCategory burgers;
        burgers.name = QStringLiteral("Burgers");
        burgers.printerRoles = {QStringLiteral("cuisine")};
        const auto catalog = m_container.read(catalog::catalogRepositoryProvider);
        runTask(catalog->createCategory(burgers));
        // Read back from the store to get the id of the category, which the item below needs for
        // its categoryId.
        burgers = runTask(catalog->fetchCategories()).first();
        catalog::CatalogItem burger;
        burger.name = QStringLiteral("Burger");
        burger.priceOnSite = 14.0;
        burger.categoryId = burgers.id;
        runTask(catalog->createItem(burger));
    }

    // Releases the models while the container and the controller they work through still exist,
    // then disposes the controller. SetUp can return early, for instance when the wait for the
    // link fails, so the controller may be null here.
    void TearDown() override
    {
        m_picker.reset();
        m_page.reset();
        if (m_device.controller)
            m_device.controller->dispose();
    }

    // Returns only once the reach listener has reported the loss, so a tap made afterwards meets a
    // device that knows it is offline. The ASSERT leaves just this method, which is why the test
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    void cut()
    {
        m_proxy->cut();
        ASSERT_TRUE(waitUntil([&] { return !m_reached; }));
    }

    // The message on screen comes first, then the queued ones, so a text still waiting behind
    // another message is found too.
    QStringList messages()
    {
        const auto messenger = m_container.read(kit::snackBarMessengerProvider);
        QStringList all;
        if (messenger->showing())
            all << messenger->currentMessage();
        return all + messenger->queued();
    }

    // Gives a copy of the table as the controller has it now, or nullopt for an unknown id. Call
    // it again after a change, since an earlier copy does not follow.
    std::optional<RoomTableState> session(const QString &id) const
    {
        for (const RoomTableState &table : m_device.controller->tables())
            if (table.id == id)
                return table;
        return std::nullopt;
    }

    // The picker of the table, on its list of articles.
    void openPicker(const QString &tableId)
    {
        m_picker = std::make_unique<ordering::RoomOrderCatalogPageModel>();
        m_picker->setTableId(tableId);
        m_picker->setScope(&m_scope);
        ASSERT_TRUE(waitUntil([&] { return !burgerRef().isEmpty(); }));
    }
    // The ref is the key the selection works with. It is empty until the Burger card is listed,
    // and openPicker uses that to tell when the catalog has arrived.
    QString burgerRef() const
    {
        for (const auto &card : m_picker->browsing()->cards()->rows())
            if (card.value(QStringLiteral("name")).toString() == QStringLiteral("Burger"))
                return card.value(QStringLiteral("ref")).toString();
        return {};
    }

    // Members are destroyed from the last to the first: models, scope, container and device go
    // before the listener registration, then the store, the proxy, the server and finally the
    // folder. Keep this order when adding one.
    QTemporaryDir m_folder;
    std::unique_ptr<testsupport::DocumentServerProcess> m_server;
    std::unique_ptr<LinkProxy> m_proxy;
    std::shared_ptr<docdb::DocumentStore> m_documents;
    bool m_reached = false;
    docdb::ListenerRegistration m_reach;
    std::shared_ptr<core::FakeClock> m_clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 3, 14), QTime(20, 0), Qt::LocalTime));
    orderstest::DeviceOrders m_device;
    state::ProviderContainer m_container;
    view_model::ProviderScope m_scope{m_container};
    std::unique_ptr<ordering::RoomOrderPageModel> m_page;
    std::unique_ptr<ordering::RoomOrderCatalogPageModel> m_picker;
};

// One burger is stored while online. Then a "+" and an order of two more are refused offline, and
// the two are submitted again once the link is back.
TEST_F(OrderScreensAwayFromTheServer, ARefusedTapSaysWhyAndThePickerKeepsItsSelection)
{
    const QString id = runTask(m_device.controller->addTable()).state.id;
    openPicker(id);
    m_picker->selection()->setEntryQuantity(burgerRef(), 1);
    m_picker->selection()->submit();
    // Later steps take the first line without checking, so the test stops here if the line never
    // shows up.
    ASSERT_TRUE(waitUntil([&] { return session(id) && session(id)->lines.size() == 1; }));
    const QString lineId = session(id)->lines.first().id;
    m_page = std::make_unique<ordering::RoomOrderPageModel>();
    m_page->setScope(&m_scope);
    m_page->setTableId(id);
    ASSERT_TRUE(m_page->found());
    openPicker(id);

    ASSERT_NO_FATAL_FAILURE(cut());
    // "+" on the line card.
    m_page->lines()->increment(lineId);
    const QString lineRefused = QStringLiteral(
        "Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete. Modification non enregistree.");
    EXPECT_TRUE(waitUntil([&] { return messages().contains(lineRefused); })) << messages().join(u'|').toStdString();
    // The refused "+" must leave no local trace: the quantity is still 1.
    EXPECT_EQ(session(id)->lines.first().quantity, 1);

    // Two more burgers chosen in the picker: refused at once, the picker open with its choice.
    QSignalSpy closed(m_picker.get(), &ordering::RoomOrderCatalogPageModel::closeRequested);
    m_picker->selection()->setEntryQuantity(burgerRef(), 2);
    m_picker->selection()->submit();
    const QString addRefused =
        QStringLiteral("Serveur injoignable : ajout impossible avant son retour. La selection est conservee.");
    EXPECT_TRUE(waitUntil([&] { return messages().contains(addRefused); })) << messages().join(u'|').toStdString();
    // Checked after the refusal message has appeared, so the submit has been answered by now and a
    // zero count means the picker did not ask to close.
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(m_picker->selection()->pendingSelectedUnitsCount(), 2);

    // Back: the same choice is added.
    m_proxy->restore();
    ASSERT_TRUE(waitUntil([&] { return m_reached; }));
    // No quantity is set again before this submit, so the two burgers can only come from the
    // selection kept during the cut.
    m_picker->selection()->submit();
    EXPECT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("2 articles ajoutes.")); }))
        << messages().join(u'|').toStdString();
    // Summed over the lines, so it does not matter whether the new burgers joined the first line
    // or formed another. 1 + 2 gives 3; a late replay of the refused "+" would give 4.
    qint64 burgers = 0;
    const auto after = session(id);
    for (const auto &line : after->lines)
        burgers += line.quantity;
    EXPECT_EQ(burgers, 3);
}

} // namespace
} // namespace serveraway
