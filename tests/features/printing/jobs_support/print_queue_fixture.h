#pragma once

#include "print_jobs_fixture.h"

#include "core/device/local_device_id_store.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/printing/application/printer_job_queue_service.h"
#include "features/printing/application/room_print_service.h"
#include "features/printing/data/printer_settings_repository.h"
#include "platform/kvstore/sqlite_key_value_store.h"
#include "tests/features/printing/support/local_printer_listener.h"

#include <QTemporaryDir>

namespace printingtest {

// One device with everything a print needs: its own data folder (box, device id), its own
// connection to the shared database file, the real printer service and queue.
struct QueueDevice {
    JobsDevice jobs;
    std::shared_ptr<QTemporaryDir> dataDir;
    std::shared_ptr<kvstore::SqliteKeyValueStore> boxes;
    std::shared_ptr<core::LocalDeviceIdStore> deviceIds;
    std::shared_ptr<printing::PrinterSettingsRepository> settings;
    std::shared_ptr<orders::RoomOrdersRepository> orders;
    std::shared_ptr<printing::PrinterService> printer;
    std::shared_ptr<printing::PrinterJobQueueService> queue;

    QString deviceId() const;
    std::shared_ptr<kvstore::Box> box() const;
};

// The device a program builds at start on its data folder and the shared database file.
QueueDevice assembleQueueDevice(const QString &dataPath, const QString &databasePath,
                                std::shared_ptr<core::FakeClock> clock);
// The same on any store (a document server's, for one).
QueueDevice assembleQueueDevice(const QString &dataPath, std::shared_ptr<docdb::DocumentStore> documents,
                                std::shared_ptr<core::FakeClock> clock);
// The order print service of the device as the program builds it, its look for other
// tickets carrying the lines included.
std::shared_ptr<printing::RoomPrintService> makeRoomPrintService(
    const QueueDevice &device, std::shared_ptr<const core::Clock> clock,
    std::function<restaurant::RestaurantProfile()> profile = nullptr);
// Table T1, open, with `dishes` lines for the kitchen ("Entrecote 0", "Entrecote 1" ...).
orders::RoomTableState tableOfKitchenDishes(int dishes);
// Saves an enabled network printer for the role at a local port.
void saveNetworkPrinter(const QueueDevice &device, printing::PrinterRole role, quint16 port);

class PrintQueueFixture : public PrintJobsFixture {
protected:
    ~PrintQueueFixture() override;

    QueueDevice makeQueueDevice();
    // The device started again on the data folder of one that stopped.
    QueueDevice restartQueueDevice(const QString &dataPath);
    // Saves an enabled network printer for the role at the listener's address.
    void configureNetworkPrinter(const QueueDevice &device, printing::PrinterRole role, const LocalPrinterListener &listener);
    // "Envoyer" of the table's kitchen dishes (the table saved first) through the device's order
    // print service, to the ticket at the kitchen's listener and its job recorded printed.
    void sendDishesToTheKitchen(const QueueDevice &device, const orders::RoomTableState &table,
                                LocalPrinterListener &kitchen);
    void configureEmbeddedPrinter(const QueueDevice &device, printing::PrinterRole role, const QString &hostDeviceId);
    // The device's store refuses, as unreachable, every write recording a job as printed (only
    // that job's, when named) until the test lifts it with failCommitsWhen({}).
    void refusePrintedRecords(const QueueDevice &device, const QString &jobId = {});
    // Moves the fake clock in small steps, letting the event loop run between them.
    void advance(std::chrono::milliseconds by);
    // Moves the fake clock once, then gives the stores' threads a moment of real time: fake
    // time running ahead of their work would lapse claims a device is still printing under.
    void step(std::chrono::milliseconds by);
    // Runs the event loop until it finds nothing to do.
    void settle();
    // Advances in steps of 50 ms until the condition holds; false when it still does not hold
    // once `limit` is reached and what was started by then has had time to finish.
    bool advanceUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit);
    // The same without the real-time grace at the limit: for checking that something has
    // not happened yet.
    bool reachedBefore(const std::function<bool()> &condition, std::chrono::milliseconds limit);

    QList<QueueDevice> m_devices;
};

} // namespace printingtest
