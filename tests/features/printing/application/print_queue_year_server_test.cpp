// A restaurant that has printed for a year, through the document server with its default
// limits: "Envoyer" still reaches the printer, and nothing the print path reads grows with
// the jobs kept.
#include "tests/features/printing/jobs_support/kept_jobs.h"
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "features/printing/application/printer_job_queue_failure.h"
#include "features/printing/data/changed_job_pages.h"

#include "tests/platform/docdb/remote/link_proxy.h"

#include "support/document_server_process.h"
#include "support/pg_bulk_rows.h"
#include "support/remote_device_store.h"
#include "support/run_task.h"

#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/postgres/pg_connection.h"

#include <QDir>
#include <QTest>

using printing::PrinterRole;
using printing::PrintJobStatus;
using testsupport::DocumentServerProcess;
using testsupport::runTask;

namespace printingtest {
namespace {

constexpr int kJobsKept = 100000;
// Stands for the job's number, and for its server time, in the template of a kept job.
constexpr int kNumberMark = 987654;
constexpr qint64 kTimeMark = 1111111111111111;

class PrintingAfterAYearThroughTheServer : public PrintQueueFixture {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        DocumentServerProcess::Options options;
        options.openRules = true;
        options.extraArguments = serverArguments();
        m_server = std::make_unique<DocumentServerProcess>(options);
    }
    virtual QStringList serverArguments() const { return {}; }

    // Printed tickets over a year by default, the newest three days old, written straight into
    // the server's table as the server stores them (writing them through a device would take
    // minutes).
    void keepPrintedJobsInTheDatabase(int count, qint64 newestAgeHours = 72, qint64 spanHours = 365 * 24)
    {
        const qint64 newest = now().micros - newestAgeHours * printing::kMicrosPerHour;
        const qint64 step = spanHours * printing::kMicrosPerHour / count;
        const QByteArray json = docdb::JsonValueCodec::encode(
            keptJobDocument(kRestaurantId, kNumberMark, printing::Instant{kTimeMark}));
        ASSERT_TRUE(json.contains("{\"$time\":" + QByteArray::number(kTimeMark) + "}")) << json.constData();
        docdb::PgConnection admin(DocumentServerProcess::databaseUrl(), QString());
        testsupport::BulkRows rows(admin);
        const QByteArray documents = '"' + m_server->schema().toUtf8() + "\".documents";
        const QByteArray collection = "restaurants/" + kRestaurantId.toUtf8() + "/print_jobs";
        rows.insert(0, count - 1,
                    ("INSERT INTO " + documents + " (path, collection, doc_id, revision, data, fields)"
                     " SELECT $4 || '/kept-' || n, $4, 'kept-' || n, 1, d,"
                     " (SELECT coalesce(jsonb_object_agg(e.key, e.value), '{}') FROM jsonb_each(d) e"
                     "  WHERE jsonb_typeof(e.value) IN ('string', 'number', 'boolean') AND left(e.key, 1) <> '$')"
                     " FROM generate_series($1::int, $2::int) g,"
                     " LATERAL (SELECT lpad(g::text, 6, '0') AS n) k,"
                     " LATERAL (SELECT replace(replace($3, $5, n), $6, ($7::bigint - ($8::int - g) * $9::bigint)::text)::jsonb"
                     "  AS d) j")
                        .constData(),
                    {json, collection, QByteArray::number(kNumberMark), QByteArray::number(kTimeMark),
                     QByteArray::number(newest), QByteArray::number(count - 1), QByteArray::number(step)});
        rows.exec(("ANALYZE " + documents).constData());
        const docdb::PgResult kept =
            rows.exec(("SELECT count(*) FROM " + documents + " WHERE collection = $1").constData(), {collection});
        ASSERT_EQ(kept.bytes(0, 0).toInt(), count);
    }

    // Waits until the device reaches the server, unless told not to.
    QueueDevice openDevice(const QString &name, std::optional<QUrl> through = std::nullopt, bool reaches = true)
    {
        const QString folder = m_folders.filePath(name);
        QDir().mkpath(folder + QStringLiteral("/data"));
        auto remote = testsupport::openRemoteDevice(through.value_or(m_server->url()), folder + QStringLiteral("/cache"));
        auto *link = remote.get();
        QueueDevice device = assembleQueueDevice(folder + QStringLiteral("/data"),
                                                 std::shared_ptr<docdb::DocumentStore>(std::move(remote)), m_clock);
        if (!reaches)
            return device;
        bool reached = false;
        auto reach = link->listenServerReach([&reached](bool up) { reached = up; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reached; }, 20000));
        reach.remove();
        return device;
    }

    QTemporaryDir m_folders;
    std::unique_ptr<DocumentServerProcess> m_server;
};

// Before the queue followed only what changes, a whole read of the jobs (69 MB at 30,000)
// passed the server's cut: the device was cut, read again, and nothing printed.
TEST_F(PrintingAfterAYearThroughTheServer, EnvoyerReachesThePrinterWithAHundredThousandJobsKept)
{
    keepPrintedJobsInTheDatabase(kJobsKept);
    LocalPrinterListener kitchen;
    const QueueDevice device = openDevice(QStringLiteral("waiter"));
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    runTask(device.queue->ensureStarted());
    sendDishesToTheKitchen(device, tableOfKitchenDishes(3), kitchen);
    // The look for other tickets carrying the lines found none among the year's, and no
    // read of the print path answered more than the one new ticket.
    EXPECT_LE(device.jobs.counted->largestAnswer, 1);
    EXPECT_LE(device.jobs.counted->largestHeld, 1);
    // A line of a kept ticket is found by that look, through the server's index.
    const docdb::QuerySnapshot carrying = runTask(device.jobs.documents->getQuery(
        docdb::Query{QStringLiteral("restaurants/%1/print_jobs").arg(kRestaurantId)}.where(
            QStringLiteral("sourceLineIds"), docdb::FilterOp::ArrayContains, QStringLiteral("kept-line-012345-3")),
        docdb::Source::Server));
    ASSERT_EQ(carrying.docs.size(), 1);
    EXPECT_EQ(carrying.docs.first().path, QStringLiteral("restaurants/%1/print_jobs/kept-012345").arg(kRestaurantId));
}

// A device looking for tickets carrying lines right after it began following the last days'
// jobs learns an earlier program's ticket (no top-level line ids) from the listen's answer, and
// when that listen ends unanswered it reads the window itself rather than waiting for good.
TEST_F(PrintingAfterAYearThroughTheServer, ALookUpBesideTheWindowsListenFindsAnEarlierProgramsTicket)
{
    const QueueDevice writer = openDevice(QStringLiteral("writer"));
    for (int n = 0; n < 10; ++n) {
        printing::PrintJob printed = networkJob(QStringLiteral("printed-%1").arg(n), now());
        printed.status = PrintJobStatus::printed;
        runTask(writer.jobs.store->createOrRead(printed));
    }
    printing::PrintJob old = networkJob(QStringLiteral("old-L1"), now());
    old.payload.insert(QStringLiteral("sourceLineIds"), docdb::Array{QStringLiteral("L1")});
    docdb::Map earlier = writer.jobs.store->canonicalMap(old);
    earlier.remove(printing::kPrintJobLineIdsField);
    runTask(writer.jobs.documents->set(writer.jobs.store->jobPath(old.printJobId), earlier));

    for (const bool kept : {true, false}) {
        const QueueDevice device = openDevice(kept ? QStringLiteral("kept") : QStringLiteral("ended"));
        device.jobs.counted->reset();
        auto registration = device.jobs.store->watchJobChanges().listen(
            [](const printing::FirestorePrintJobStore::JobChanges &) {});
        if (!kept)
            registration.remove();
        const QList<printing::PrintJob> found = runTask(device.jobs.store->readJobsCarryingLines({QStringLiteral("L1")}));
        ASSERT_EQ(found.size(), 1) << kept;
        EXPECT_EQ(found.first().printJobId, QStringLiteral("old-L1"));
        // Kept: the window was read once, by the follow's pages, and the look-up waited for
        // them. Ended: the look-up read the window itself.
        if (kept)
            EXPECT_EQ(device.jobs.counted->queriedJobs, 11);
        else
            EXPECT_GE(device.jobs.counted->queriedJobs, 11);
        registration.remove();
    }
}

// The jobs a device's follow of the last days passes on.
struct FollowedWindow {
    explicit FollowedWindow(const QueueDevice &device)
        : registration(device.jobs.store->watchJobChanges().listen(
              [this](const printing::FirestorePrintJobStore::JobChanges &change) {
                  for (const auto &[id, job] : change.changed)
                      heard.insert(id);
              },
              [this](std::exception_ptr error) { failure = printing::describeFailure(error); }))
    {
    }
    void expectEveryJobHeard(int count) const
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() >= count || failure; }, 60000));
        EXPECT_FALSE(failure) << failure.value_or(QString()).toStdString();
        EXPECT_EQ(heard.size(), count);
    }

    QSet<QString> heard;
    std::optional<QString> failure;
    docdb::ListenerRegistration registration;
};

// A rush can leave more tickets in the last days than the server sends in one answer (here a
// server answering up to 3 MB, 4,000 tickets of the last ten hours: 8 MB). Read whole, the
// window was refused as too large, and "Envoyer" failed on the look-up waiting for it.
class PrintingPastTheAnswerLimit : public PrintingAfterAYearThroughTheServer {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--max-unwritten-mb"), QStringLiteral("6")}; }
};

TEST_F(PrintingPastTheAnswerLimit, TheLastDaysTicketsComeByPagesAndEnvoyerPrints)
{
    constexpr int kRecentJobs = 4000;
    keepPrintedJobsInTheDatabase(kRecentJobs, 1, 10);
    const QueueDevice device = openDevice(QStringLiteral("waiter"));
    const FollowedWindow window(device);
    window.expectEveryJobHeard(kRecentJobs);
    // A page, and the ticket of its first time read again at the start of the next.
    EXPECT_LE(device.jobs.counted->largestAnswer, printing::ChangedJobPages::kPageSize + 1);

    const QList<printing::PrintJob> carrying =
        runTask(device.jobs.store->readJobsCarryingLines({QStringLiteral("kept-line-001234-3")}));
    ASSERT_EQ(carrying.size(), 1);
    EXPECT_EQ(carrying.first().printJobId, QStringLiteral("kept-001234"));

    LocalPrinterListener kitchen;
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    runTask(device.queue->ensureStarted());
    sendDishesToTheKitchen(device, tableOfKitchenDishes(3), kitchen);
}

// Started away from the server, a device follows the window from its cache; once the server is
// back, the listen of the whole window is refused as too large, and the device reads it by pages.
TEST_F(PrintingPastTheAnswerLimit, ADeviceStartedAwayReadsTheWindowByPagesOnceTheServerIsBack)
{
    constexpr int kRecentJobs = 4000;
    keepPrintedJobsInTheDatabase(kRecentJobs, 1, 10);
    LinkProxy proxy(quint16(m_server->url().port()));
    proxy.cut();
    const QueueDevice device = openDevice(QStringLiteral("away"), proxy.url(), false);
    const FollowedWindow window(device);
    QTest::qWait(500);
    EXPECT_TRUE(window.heard.isEmpty());

    proxy.restore();
    window.expectEveryJobHeard(kRecentJobs);
}

} // namespace
} // namespace printingtest
