#pragma once

#include "core/device/local_device_id_store.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/orders/application/room_order_controller.h"
#include "features/printing/application/printer_job_queue_service.h"
#include "features/printing/application/printer_service.h"
#include "features/printing/application/room_print_service.h"
#include "features/printing/data/printer_settings_repository.h"
#include "platform/docdb/document_store.h"
#include "platform/kvstore/sqlite_key_value_store.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace rush {

inline const QString kRestaurant = QStringLiteral("rush");

// Where the restaurant's documents live for a device: one shared SQLite file, or a
// document server with a cache and offline queue in the device's data folder.
struct StoreLocation {
    QString embeddedFile;
    QUrl serverUrl;
};

std::shared_ptr<docdb::DocumentStore> openStore(const StoreLocation &location, const QString &dataDir);

// The program's services of one device, assembled as the program does at start on its
// data folder: its device id, its print queue box, the order controller, the print queue
// and the room print service, with no window.
struct DeviceStack {
    std::shared_ptr<core::SystemClock> clock = std::make_shared<core::SystemClock>();
    std::shared_ptr<core::SystemTimerFactory> timers = std::make_shared<core::SystemTimerFactory>();
    std::shared_ptr<docdb::DocumentStore> documents;
    std::shared_ptr<kvstore::SqliteKeyValueStore> boxes;
    std::shared_ptr<core::LocalDeviceIdStore> deviceIds;
    QString deviceId;
    std::shared_ptr<orders::RoomOrdersRepository> repository;
    std::shared_ptr<orders::RoomOrderController> controller;
    std::shared_ptr<printing::PrinterSettingsRepository> settings;
    std::shared_ptr<printing::PrinterService> printer;
    std::shared_ptr<printing::PrinterJobQueueService> queue;
    std::shared_ptr<printing::RoomPrintService> printService;

    DeviceStack(const StoreLocation &location, const QString &dataDir);
    ~DeviceStack();
};

} // namespace rush
