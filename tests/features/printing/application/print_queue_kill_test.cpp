#include "support/build_paths.h"
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "support/run_task.h"

#include <QProcess>
#include <QTest>

using printing::PrinterQueuedJobStatus;
using printing::PrintJob;
using printing::PrintJobStatus;
using testsupport::runTask;

namespace printingtest {
namespace {

class PrintQueueKillFixture : public PrintQueueFixture {
protected:
    // Runs a device program on the data folder that prints one kitchen ticket and kills
    // itself at the point.
    void killChildAt(const QString &dataPath, const LocalPrinterListener &kitchen, const char *point)
    {
        QProcess child;
        child.start(testsupport::buildPath("ORVANEL_PRINT_QUEUE_KILL_CHILD"),
                    {dataPath, databasePath(), QString::number(kitchen.port()), QString::fromLatin1(point)});
        ASSERT_TRUE(child.waitForStarted());
        // The listener answers on this loop while the child prints.
        ASSERT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    }

    // The one job is printed and recorded, and its exactly-once marker is gone.
    static bool printedOnce(const QueueDevice &device)
    {
        const QList<PrintJob> jobs = runTask(device.jobs.coordinator->readJobs());
        const QList<printing::PrinterQueuedJob> entries = runTask(device.queue->readJobs());
        return jobs.size() == 1 && jobs.first().status == PrintJobStatus::printed && entries.size() == 1
            && entries.first().status == PrinterQueuedJobStatus::sent
            && !device.box()->containsKey(QStringLiteral("sent_unconfirmed_job::") + jobs.first().printJobId);
    }
};

// A program killed between two steps of a print, then started again on the same files,
// prints the ticket once: not lost, not twice. "retry_" points are met during a manual
// retry of a ticket whose automatic attempts were spent.
class PrintQueueKillTest : public PrintQueueKillFixture, public ::testing::WithParamInterface<const char *> {};

TEST_P(PrintQueueKillTest, TheTicketIsPrintedOnceAfterARestart)
{
    LocalPrinterListener kitchen;
    QTemporaryDir dataDir;
    ASSERT_NO_FATAL_FAILURE(killChildAt(dataDir.path(), kitchen, GetParam()));

    const QueueDevice device = restartQueueDevice(dataDir.path());
    runTask(device.queue->ensureStarted());
    ASSERT_TRUE(advanceUntil([&] { return printedOnce(device); }, std::chrono::milliseconds(60000)));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, PrintQueueKillTest,
                         ::testing::Values("after_pending", "after_claimed", "before_printed", "after_printed",
                                           "retry_after_claimed", "retry_before_printed"));

// A device killed with a ticket on paper and unrecorded records it as it starts again, before
// the read of every job: that read may keep failing on a shaky link until the claim lapses and
// a peer prints the ticket a second time.
TEST_F(PrintQueueKillFixture, ATicketOnPaperIsRecordedAtRestartWhileTheReadOfEveryJobKeepsFailing)
{
    LocalPrinterListener kitchen;
    QTemporaryDir dataDir;
    ASSERT_NO_FATAL_FAILURE(killChildAt(dataDir.path(), kitchen, "before_printed"));

    const QueueDevice device = restartQueueDevice(dataDir.path());
    const QList<PrintJob> jobs = runTask(device.jobs.coordinator->readJobs());
    ASSERT_EQ(jobs.size(), 1);
    ASSERT_EQ(jobs.first().status, PrintJobStatus::claimed);
    device.jobs.documents->failReads(QStringLiteral("restaurants/%1/print_jobs").arg(kRestaurantId),
                                     docdb::Source::Default,
                                     docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("coupure")), 1000);
    EXPECT_ANY_THROW(runTask(device.queue->ensureStarted()));

    EXPECT_EQ(runTask(device.jobs.coordinator->getJob(jobs.first().printJobId))->status, PrintJobStatus::printed);
    EXPECT_FALSE(device.box()->containsKey(QStringLiteral("sent_unconfirmed_job::") + jobs.first().printJobId));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

// The claim of a device killed during a manual retry lapses: another device prints the
// ticket, whatever attempts it had spent.
TEST_F(PrintQueueKillFixture, AnotherDevicePrintsTheTicketOfADeviceKilledDuringAManualRetry)
{
    LocalPrinterListener kitchen;
    QTemporaryDir dataDir;
    ASSERT_NO_FATAL_FAILURE(killChildAt(dataDir.path(), kitchen, "retry_after_claimed"));

    const QueueDevice other = makeQueueDevice();
    configureNetworkPrinter(other, printing::PrinterRole::cuisine, kitchen);
    runTask(other.queue->ensureStarted());
    ASSERT_TRUE(advanceUntil([&] { return printedOnce(other); }, std::chrono::milliseconds(60000)));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

} // namespace
} // namespace printingtest
