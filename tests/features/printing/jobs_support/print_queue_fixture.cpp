/*
 * Builds whole devices, from data folder to print queue, and drives them on a fake clock. Assembly
 * starts with the local boxes and the device id, then the job store and coordinator, then
 * settings, orders, printer and finally the queue that joins them. The fixture keeps a copy of
 * each device it makes so that it can dispose of the queues at the end. Tests move time through
 * the stepping helpers, which alternate fake time with turns of the event loop, since sockets and
 * disk work need real time.
 */
#include "print_queue_fixture.h"

#include "platform/docdb/sqlite/sqlite_document_store.h"

#include "features/orders/data/room_orders_repository.h"
#include "features/orders/application/room_sessions_access.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/printing/application/embedded_printer_service.h"
#include "features/printing/application/printer_network_service.h"
#include "support/drain_events.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QTest>

namespace printingtest {

QString QueueDevice::deviceId() const
{
    return testsupport::runTask(deviceIds->getOrCreateDeviceId());
}

// Opened under the queue's own box name, so a test looks at the entries the queue itself keeps.
std::shared_ptr<kvstore::Box> QueueDevice::box() const
{
    return testsupport::runTask(boxes->openBox(printing::PrinterJobQueueService::boxName));
}

// Runs while the clock, the database folder and the devices still exist, as members and the base
// class are destroyed after this body. The queues are disposed of first, then the event loop is
// drained of what they left behind.
PrintQueueFixture::~PrintQueueFixture()
{
    for (const QueueDevice &device : m_devices)
        testsupport::runTask(device.queue->dispose());
    settle();
}

QueueDevice assembleQueueDevice(const QString &dataPath, const QString &databasePath,
                                std::shared_ptr<core::FakeClock> clock)
{
    return assembleQueueDevice(
        dataPath, std::make_shared<docdb::SqliteDocumentStore>(databasePath), std::move(clock));
}

QueueDevice assembleQueueDevice(const QString &dataPath,
                                std::shared_ptr<docdb::DocumentStore> documents,
                                std::shared_ptr<core::FakeClock> clock)
{
    QueueDevice device;
    device.boxes = std::make_shared<kvstore::SqliteKeyValueStore>(dataPath);
    device.deviceIds = std::make_shared<core::LocalDeviceIdStore>(device.boxes);
    // The id has to exist before the job side can be built. It comes from the boxes in the data
    // folder, so a device assembled again on the same folder can find its earlier id.
    device.jobs = makeJobsDevice(testsupport::runTask(device.deviceIds->getOrCreateDeviceId()), std::move(documents), clock);
    // Settings, orders and number leases take the wrapped store rather than the bare one, so
    // faults and counts set on the device cover their traffic too.
    device.settings = std::make_shared<printing::PrinterSettingsRepository>(device.jobs.documents, kRestaurantId);
    auto orderStore = std::make_shared<orders::FirestoreRoomOrdersStore>(
        device.jobs.documents, kRestaurantId, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(device.jobs.deviceId),
        clock);
    device.orders = std::make_shared<orders::RoomOrdersRepository>(
        orderStore, std::make_shared<numbering::LeaseService>(device.jobs.documents, kRestaurantId), clock);
    device.printer = std::make_shared<printing::PrinterService>(
        device.settings, std::make_shared<printing::EmbeddedPrinterService>(), device.deviceIds,
        std::make_shared<printing::PrinterNetworkService>(clock), clock);
    // The same fake clock serves as both clock and timers, so moving it forward changes the time
    // and the queue's timers together.
    device.queue = std::make_shared<printing::PrinterJobQueueService>(printing::PrinterJobQueueService::Collaborators{
        .settings = device.settings,
        .printer = device.printer,
        .deviceIds = device.deviceIds,
        .orders = std::make_shared<orders::RoomSessionsAccess>(device.orders),
        .coordinator = device.jobs.coordinator,
        .boxes = device.boxes,
        .clock = clock,
        .timers = clock,
    });
    return device;
}

std::shared_ptr<printing::RoomPrintService> makeRoomPrintService(const QueueDevice &device,
                                                                 std::shared_ptr<const core::Clock> clock,
                                                                 std::function<restaurant::RestaurantProfile()> profile)
{
    // The settings snapshot answers empty settings whatever has been saved; the saved ones are
    // reached through the repository passed beside it.
    return std::make_shared<printing::RoomPrintService>(printing::RoomPrintService::Collaborators{
        .queue = device.queue,
        .settings = device.settings,
        .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
        .includeConstituents = [] { return false; },
        .clock = std::move(clock),
        .printActions = nullptr,
        .coordinator = device.jobs.coordinator,
        .profile = std::move(profile),
    });
}

// Line ids and names count from 0, so 2 dishes give line-0 and line-1. With 0 dishes the table is
// open but has no lines.
orders::RoomTableState tableOfKitchenDishes(int dishes)
{
    orders::RoomTableState table;
    table.id = QStringLiteral("T1");
    table.displayNumber = table.dailyNumber = 4;
    table.isOpen = true;
    for (int i = 0; i < dishes; ++i) {
        orders::RoomOrderLine line;
        line.id = QStringLiteral("line-%1").arg(i);
        line.itemId = line.name = QStringLiteral("Entrecote %1").arg(i);
        line.categoryName = QStringLiteral("Plats");
        line.quantity = 1;
        line.unitPrice = 19;
        line.printerRoles = {QStringLiteral("cuisine")};
        table.lines.append(line);
    }
    return table;
}

void saveNetworkPrinter(const QueueDevice &device, printing::PrinterRole role, quint16 port)
{
    printing::PrinterConfig config;
    config.name = role.label();
    config.ip = QStringLiteral("127.0.0.1");
    config.port = port;
    config.enabled = true;
    testsupport::runTask(device.settings->saveRoleConfig(config, role));
}

QueueDevice PrintQueueFixture::makeQueueDevice()
{
    auto dataDir = std::make_shared<QTemporaryDir>();
    QueueDevice device = assembleQueueDevice(dataDir->path(), databasePath(), m_clock);
    // The device owns its folder through a shared pointer, and the copy kept in the fixture stops
    // the folder from being deleted when the test drops its own.
    device.dataDir = dataDir;
    m_devices.append(device);
    return device;
}

// The new device does not own the folder: whoever made it must keep it alive. The earlier device
// is not stopped here, and both are disposed of at the end.
QueueDevice PrintQueueFixture::restartQueueDevice(const QString &dataPath)
{
    QueueDevice device = assembleQueueDevice(dataPath, databasePath(), m_clock);
    m_devices.append(device);
    return device;
}

void PrintQueueFixture::configureNetworkPrinter(const QueueDevice &device, printing::PrinterRole role,
                                                const LocalPrinterListener &listener)
{
    saveNetworkPrinter(device, role, quint16(listener.port()));
}

void PrintQueueFixture::refusePrintedRecords(const QueueDevice &device, const QString &jobId)
{
    // Only the first write of a commit is looked at. Without a job id the path test holds for
    // every path, so the status alone decides. The id is captured by value because the predicate
    // outlives this call.
    device.jobs.documents->failCommitsWhen([jobId](const QList<docdb::Write> &writes) {
        return !writes.isEmpty() && writes.first().path.endsWith(jobId)
            && writes.first().data.value(QStringLiteral("status")).toString() == QStringLiteral("printed");
    });
}

void PrintQueueFixture::sendDishesToTheKitchen(const QueueDevice &device, const orders::RoomTableState &table,
                                               LocalPrinterListener &kitchen)
{
    testsupport::runTask(device.orders->saveTable(table, QStringLiteral("open_table")));
    const printing::RoomPrintRoleResult result = testsupport::runTask(
        makeRoomPrintService(device, m_clock)->printKitchenOrBar(table.lines, printing::PrinterRole::cuisine, table));
    // A failed ASSERT leaves this helper only; the caller carries on with the failure recorded.
    ASSERT_TRUE(result.success) << result.message.toStdString();
    ASSERT_TRUE(kitchen.waitForPayloads(1));
    // The name looked for belongs to the second dish, as they are numbered from 0, so the table
    // needs at least two.
    EXPECT_TRUE(kitchen.receivedPayloads().first().toUpper().contains("ENTRECOTE 1"))
        << kitchen.receivedPayloads().first().toStdString();
    // Recorded printed once its device hears back from the store.
    EXPECT_TRUE(advanceUntil(
        [&] {
            // The queue must list exactly one job, so this helper expects a device that has queued
            // nothing else.
            const QList<printing::PrinterQueuedJob> listed = testsupport::runTask(device.queue->readJobs());
            return listed.size() == 1
                && testsupport::runTask(device.jobs.coordinator->getJob(listed.first().id))->status
                == printing::PrintJobStatus::printed;
        },
        std::chrono::milliseconds(20000)));
}

// Has no address or port, unlike a network printer: the host device id says which device the
// printer belongs to.
void PrintQueueFixture::configureEmbeddedPrinter(const QueueDevice &device, printing::PrinterRole role,
                                                 const QString &hostDeviceId)
{
    printing::PrinterConfig config;
    config.name = role.label();
    config.connectionType = printing::PrinterConnectionType::embedded;
    config.hostDeviceId = hostDeviceId;
    config.enabled = true;
    testsupport::runTask(device.settings->saveRoleConfig(config, role));
}

void PrintQueueFixture::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds stepSize(50);
    // The last step is cut to what remains: 120 ms moves the clock by 50, 50 and 20, ending
    // exactly on the requested time.
    for (std::chrono::milliseconds moved(0); moved < by; moved += stepSize)
        step(std::min(stepSize, by - moved));
}

bool PrintQueueFixture::reachedBefore(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    // The condition is tested before each step, so one that already holds leaves the clock
    // untouched. With a limit of 100 it is tested at 0, 50 and 100, and a last time after the step
    // that follows.
    for (std::chrono::milliseconds moved(0); moved <= limit; moved += std::chrono::milliseconds(50)) {
        if (condition())
            return true;
        step(std::chrono::milliseconds(50));
    }
    return condition();
}

// The condition runs many times, in fake time and then in real time, so it should only look at
// state and not change it.
bool PrintQueueFixture::advanceUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    if (reachedBefore(condition, limit))
        return true;
    // Work the fake clock started by the limit may still be running on a loaded machine
    // (sockets, disk): give it real time without moving the clock any further.
    return QTest::qWaitFor(condition, 20000);
}

void PrintQueueFixture::step(std::chrono::milliseconds by)
{
    // The clock moves first, so work that falls due is ready for the event loop. The five rounds
    // then take at least 10 ms of real time, so a second of fake time in 50 ms steps costs at
    // least 200 ms.
    m_clock->advance(by);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(2);
    }
}

void PrintQueueFixture::settle()
{
    testsupport::drainEvents();
}

} // namespace printingtest
