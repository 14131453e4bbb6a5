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

// A program killed between two steps of a print, then started again on the same files,
// prints the ticket once: not lost, not twice.
class PrintQueueKillTest : public PrintQueueFixture, public ::testing::WithParamInterface<const char *> {};

TEST_P(PrintQueueKillTest, TheTicketIsPrintedOnceAfterARestart)
{
    LocalPrinterListener kitchen;
    QTemporaryDir dataDir;
    QProcess child;
    child.start(QStringLiteral(ORVANEL_PRINT_QUEUE_KILL_CHILD),
                {dataDir.path(), databasePath(), QString::number(kitchen.port()), QString::fromLatin1(GetParam())});
    ASSERT_TRUE(child.waitForStarted());
    // The listener answers on this loop while the child prints.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

    const QueueDevice device = restartQueueDevice(dataDir.path());
    runTask(device.queue->ensureStarted());
    const auto printedOnce = [&] {
        const QList<PrintJob> jobs = runTask(device.jobs.coordinator->readJobs());
        const QList<printing::PrinterQueuedJob> entries = runTask(device.queue->readJobs());
        return jobs.size() == 1 && jobs.first().status == PrintJobStatus::printed && entries.size() == 1
            && entries.first().status == PrinterQueuedJobStatus::sent
            && !device.box()->containsKey(QStringLiteral("sent_unconfirmed_job::") + jobs.first().printJobId);
    };
    ASSERT_TRUE(advanceUntil(printedOnce, std::chrono::milliseconds(60000)));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, PrintQueueKillTest,
                         ::testing::Values("after_pending", "after_claimed", "before_printed", "after_printed"));

} // namespace
} // namespace printingtest
