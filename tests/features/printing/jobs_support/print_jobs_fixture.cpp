/*
 * Assembles the job side of a device: a document store wrapped for counting and faults, a job
 * store on top of it and a coordinator over that. Devices made by one fixture open the same
 * database file and share one fake clock, so they see each other's jobs and the same time. The
 * rest builds a sample job and waits on conditions.
 */
#include "print_jobs_fixture.h"

#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QTest>

namespace printingtest {

namespace {
// The id is taken by value so that the coroutine frame owns it, whatever becomes of the lambda
// that passed it.
QCoro::Task<QString> constantDeviceId(QString id)
{
    co_return id;
}
} // namespace

PrintJobsFixture::PrintJobsFixture()
    : m_clock(std::make_shared<core::FakeClock>(fixtureClockStart()))
{
}

// Local time keeps the hour at 19:00 in whatever zone the tests run, though the instant itself
// differs between zones.
QDateTime fixtureClockStart()
{
    return QDateTime(QDate(2026, 3, 14), QTime(19, 0), Qt::LocalTime);
}

QString PrintJobsFixture::databasePath() const
{
    return m_dir.filePath(QStringLiteral("restaurant.sqlite"));
}

JobsDevice PrintJobsFixture::makeDevice(const QString &deviceId)
{
    return makeJobsDevice(deviceId, databasePath(), m_clock);
}

JobsDevice makeJobsDevice(const QString &deviceId, const QString &databasePath, std::shared_ptr<core::FakeClock> clock)
{
    auto file = std::make_shared<docdb::SqliteDocumentStore>(databasePath);
    // The pointer is copied here and moved just after, so the device's file and the bottom of its
    // wrapped chain are the same store.
    JobsDevice device = makeJobsDevice(deviceId, file, std::move(clock));
    device.file = std::move(file);
    return device;
}

JobsDevice makeJobsDevice(const QString &deviceId, std::shared_ptr<docdb::DocumentStore> documents,
                          std::shared_ptr<core::FakeClock> clock)
{
    JobsDevice device;
    device.deviceId = deviceId;
    device.counted = std::make_shared<CountingDocumentStore>(std::move(documents));
    // The faulty store sits outside the counting one: a call enters through documents, then
    // reaches counted, then the store that was given.
    device.documents = std::make_shared<testsupport::FaultyDocumentStore>(device.counted);
    device.store = std::make_shared<printing::FirestorePrintJobStore>(device.documents, kRestaurantId, clock);
    device.coordinator = std::make_shared<printing::PrintCoordinatorService>(
        device.store, [deviceId] { return constantDeviceId(deviceId); }, clock);
    return device;
}

// Takes fractions and negatives: 1.5 is 1,500,000 microseconds ahead of the fake clock, and -1 is
// a second ago.
printing::Instant PrintJobsFixture::inSeconds(double seconds) const
{
    return printing::Instant{m_clock->nowMicros() + qint64(seconds * 1e6)};
}

printing::PrintJob networkJob(const QString &id, printing::Instant now, const QString &role)
{
    printing::PrintJob job;
    job.printJobId = id;
    job.orderId = QStringLiteral("T1");
    job.targetPrinterId = QStringLiteral("lan::10.0.0.9:9100::") + role;
    job.type = QStringLiteral("Ticket Cuisine");
    job.createdAt = now;
    job.updatedAt = now;
    job.payload = {{QStringLiteral("role"), role}, {QStringLiteral("connectionType"), QStringLiteral("lan")}};
    return job;
}

// The 20 seconds are real time, not the fake clock's, which stands still here; false means they
// ran out.
bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 20000);
}

} // namespace printingtest
