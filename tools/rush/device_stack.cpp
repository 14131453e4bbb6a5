/*
 * Builds a device's services from the bottom up: the document store and the local boxes first,
 * then the device id, the order side, and the printing side on top. Orders and printing share one
 * document store, one clock and one timer factory, and they meet where the print queue and the
 * print service reach into the order repository and controller. Construction waits for the device
 * id, so it needs a working event loop and can take time. Teardown stops the controller before the
 * queue.
 */
#include "device_stack.h"

#include "deliberate_fault.h"

#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/application/room_sessions_access.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/printing/application/embedded_printer_service.h"
#include "features/printing/application/print_coordinator_service.h"
#include "features/printing/application/printer_network_service.h"
#include "features/printing/application/printer_service.h"
#include "features/printing/data/firestore_print_job_store.h"
#include "features/printing/data/printer_settings_repository.h"
#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "tests/support/run_task.h"

#include <QDir>

namespace rush {

std::shared_ptr<docdb::DocumentStore> openStore(const StoreLocation &location, const QString &dataDir)
{
    // The embedded file wins when both places are given; the server address is then not looked at.
    if (!location.embeddedFile.isEmpty())
        return std::make_shared<docdb::SqliteDocumentStore>(location.embeddedFile);
    docdb::remote::LinkOptions link;
    link.url = location.serverUrl;
    docdb::remote::RemoteStoreOptions options;
    options.link = std::make_shared<docdb::remote::RemoteLink>(link);
    options.serverUrl = location.serverUrl;
    // The cache lies in the device's own data folder, so devices on one machine do not share it
    // and a restarted device finds its own again.
    options.cacheFolder = QDir(dataDir).filePath(QStringLiteral("cache"));
    // Faults cut the link often: come back quickly rather than after the program's wait.
    options.reconnectWait = std::chrono::milliseconds(500);
    return std::make_shared<docdb::remote::RemoteDocumentStore>(options);
}

DeviceStack::DeviceStack(const StoreLocation &location, const QString &dataDir)
{
    // Wrapped here, before any service is built, so that orders, numbering, settings and print
    // jobs all see the same store, with its fault if one is compiled in.
    documents = withDeliberateStoreFault(openStore(location, dataDir));
    boxes = std::make_shared<kvstore::SqliteKeyValueStore>(dataDir);
    deviceIds = std::make_shared<core::LocalDeviceIdStore>(boxes);
    // Waited for here because the order store below needs the finished id to make its session id.
    deviceId = testsupport::runTask(deviceIds->getOrCreateDeviceId());

    auto orderStore = std::make_shared<orders::FirestoreRoomOrdersStore>(
        documents, kRestaurant, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(deviceId), clock);
    repository = std::make_shared<orders::RoomOrdersRepository>(
        orderStore, std::make_shared<numbering::LeaseService>(documents, kRestaurant), timers);
    // The guard's callback holds its own shared pointer to the repository instead of this, so it
    // stays valid whatever the stack's lifetime.
    controller = orders::RoomOrderController::create(
        repository,
        std::make_shared<orders::SensitiveActionGuardService>(
            [repository = repository](orders::RoomOrdersSensitiveAction action, QString id) {
                return repository->evaluateSensitiveActionGuard(action, std::move(id));
            }),
        [] { return restaurant::RestaurantProfile::defaults(); }, clock, timers);

    settings = std::make_shared<printing::PrinterSettingsRepository>(documents, kRestaurant);
    auto jobStore = std::make_shared<printing::FirestorePrintJobStore>(documents, kRestaurant, clock);
    // A local copy for the callback to capture, which keeps the id store alive without pointing
    // back to the stack.
    const auto ids = deviceIds;
    auto coordinator = std::make_shared<printing::PrintCoordinatorService>(
        jobStore, [ids] { return ids->getOrCreateDeviceId(); }, clock);
    printer = std::make_shared<printing::PrinterService>(
        settings, std::make_shared<printing::EmbeddedPrinterService>(), deviceIds,
        std::make_shared<printing::PrinterNetworkService>(timers), clock);
    // Only the queue gets the boxes through the fault wrapper; the device id store keeps the plain
    // ones, so a forgotten marker cannot change the device's identity. The coordinator given here
    // is the same object the print service uses.
    queue = std::make_shared<printing::PrinterJobQueueService>(printing::PrinterJobQueueService::Collaborators{
        .settings = settings,
        .printer = printer,
        .deviceIds = deviceIds,
        .orders = std::make_shared<orders::RoomSessionsAccess>(repository),
        .coordinator = coordinator,
        .boxes = withDeliberateBoxFault(boxes),
        .clock = clock,
        .timers = timers,
    });
    // The settings snapshot and the constituents choice are fixed answers here; settings that were
    // saved are reached through the repository.
    printService = std::make_shared<printing::RoomPrintService>(printing::RoomPrintService::Collaborators{
        .queue = queue,
        .settings = settings,
        .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
        .includeConstituents = [] { return false; },
        .clock = clock,
        .printActions = std::make_shared<orders::RoomOrderPrintActions>(controller),
        .coordinator = coordinator,
    });
}

DeviceStack::~DeviceStack()
{
    // Both are stopped while the members they use still exist. The queue's dispose is a task, so
    // it is run to its end before the members are destroyed.
    controller->dispose();
    testsupport::runTask(queue->dispose());
}

} // namespace rush
