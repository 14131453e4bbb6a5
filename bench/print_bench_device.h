#pragma once

// One device that prints, as the print benches wire it: its own folder (its boxes), its
// connection to the restaurant's data, the print coordinator over the shared jobs, its
// queue, the order print service, and a kitchen printer on a local port set as the
// kitchen's printer. The queue is not started.
#include "core/device/local_device_id_store.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/orders/application/room_sessions_access.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/printing/application/embedded_printer_service.h"
#include "features/printing/application/printer_network_service.h"
#include "features/printing/application/room_print_service.h"
#include "features/printing/data/firestore_print_job_store.h"
#include "features/printing/data/printer_settings_repository.h"
#include "features/printing/support/local_printer_listener.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/sqlite_key_value_store.h"
#include "support/run_task.h"

#include <QTemporaryDir>

namespace benchfixtures {

inline const QString kPrintBenchRestaurant = QStringLiteral("bench");

struct PrintBenchDevice {
    QTemporaryDir dir;
    std::shared_ptr<core::SystemClock> clock = std::make_shared<core::SystemClock>();
    std::shared_ptr<core::SystemTimerFactory> timers = std::make_shared<core::SystemTimerFactory>();
    std::shared_ptr<docdb::DocumentStore> documents;
    std::shared_ptr<kvstore::SqliteKeyValueStore> boxes =
        std::make_shared<kvstore::SqliteKeyValueStore>(dir.filePath(QStringLiteral("device")));
    std::shared_ptr<core::LocalDeviceIdStore> deviceIds = std::make_shared<core::LocalDeviceIdStore>(boxes);
    std::shared_ptr<printing::PrinterSettingsRepository> settings;
    printingtest::LocalPrinterListener kitchen;
    std::shared_ptr<printing::FirestorePrintJobStore> jobs;
    std::shared_ptr<orders::RoomOrdersRepository> orders;
    std::shared_ptr<printing::PrintCoordinatorService> coordinator;
    std::shared_ptr<printing::PrinterJobQueueService> queue;
    std::shared_ptr<printing::RoomPrintService> service;

    // Without a store the restaurant's data is a file of the device's folder. With
    // `lookForCarriedLines` the order print service first looks for other tickets carrying
    // a ticket's lines, as the program builds it.
    PrintBenchDevice(std::shared_ptr<docdb::DocumentStore> store, bool lookForCarriedLines,
                     printingtest::LocalPrinterListener::Behaviour printer =
                         printingtest::LocalPrinterListener::Behaviour::record)
        : documents(store ? std::move(store)
                          : std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("restaurant.db")))),
          settings(std::make_shared<printing::PrinterSettingsRepository>(documents, kPrintBenchRestaurant)),
          kitchen(printer)
    {
        auto orderStore = std::make_shared<orders::FirestoreRoomOrdersStore>(
            documents, kPrintBenchRestaurant,
            orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("bench")), clock);
        orders = std::make_shared<orders::RoomOrdersRepository>(
            orderStore, std::make_shared<numbering::LeaseService>(documents, kPrintBenchRestaurant), timers);
        jobs = std::make_shared<printing::FirestorePrintJobStore>(documents, kPrintBenchRestaurant, clock);
        const auto ids = deviceIds;
        coordinator = std::make_shared<printing::PrintCoordinatorService>(
            jobs, [ids] { return ids->getOrCreateDeviceId(); }, clock);
        queue = makeQueue();
        service = std::make_shared<printing::RoomPrintService>(printing::RoomPrintService::Collaborators{
            .queue = queue,
            .settings = settings,
            .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
            .includeConstituents = [] { return false; },
            .clock = clock,
            .printActions = nullptr,
            .coordinator = lookForCarriedLines ? coordinator : nullptr,
        });
        printing::PrinterConfig config;
        config.name = QStringLiteral("Cuisine");
        config.ip = kitchen.ip();
        config.port = kitchen.port();
        config.enabled = true;
        testsupport::runTask(settings->saveRoleConfig(config, printing::PrinterRole::cuisine));
    }
    ~PrintBenchDevice() { testsupport::runTask(queue->dispose()); }

    // A new queue of this device, as after a restart of the program.
    std::shared_ptr<printing::PrinterJobQueueService> makeQueue()
    {
        auto printer = std::make_shared<printing::PrinterService>(
            settings, std::make_shared<printing::EmbeddedPrinterService>(), deviceIds,
            std::make_shared<printing::PrinterNetworkService>(timers), clock);
        return std::make_shared<printing::PrinterJobQueueService>(printing::PrinterJobQueueService::Collaborators{
            .settings = settings,
            .printer = printer,
            .deviceIds = deviceIds,
            .orders = std::make_shared<orders::RoomSessionsAccess>(orders),
            .coordinator = coordinator,
            .boxes = boxes,
            .clock = clock,
            .timers = timers,
        });
    }
};

} // namespace benchfixtures
