#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "features/printing/application/printer_network_service.h"
#include "support/drain_events.h"
#include "support/run_task.h"
#include "tests/features/printing/support/task_runner.h"

#include <QTest>

using printing::PrinterConnectionTestResult;
using printing::PrinterNetworkService;
using printing::PrinterRole;
using printing::PrintJob;
using printing::PrintJobStatus;
using testsupport::runTask;

namespace printingtest {
namespace {

using Behaviour = LocalPrinterListener::Behaviour;

// Long enough that a reset lands in the middle of it.
const QByteArray kTableTicket = QByteArray("\x1b@TABLE 7\n") + QByteArray(900, 'x') + QByteArray("\n\x1dV\x00", 4);

enum class Recorded { printed, retried, uncertain };

struct ReplyCase {
    const char *name;
    Behaviour printer;
    bool knownToAnswer;
    Recorded recorded;
};

class PrinterStatusReplyTest : public PrintQueueFixture, public ::testing::WithParamInterface<ReplyCase> {};

// What the queue records for the first send, and whether the ticket goes out again once the
// printer works: a printer that reset before answering printed a part at most and gets the
// ticket again; one that stays silent may have printed it and is left to the staff.
TEST_P(PrinterStatusReplyTest, TheQueueRecordsWhatThePrinterConfirmed)
{
    const ReplyCase &c = GetParam();
    LocalPrinterListener kitchen(c.printer);
    const QueueDevice device = makeQueueDevice();
    printing::PrinterConfig config;
    config.name = QStringLiteral("Cuisine");
    config.ip = kitchen.ip();
    config.port = kitchen.port();
    config.enabled = true;
    config.answersStatusRequests = c.knownToAnswer;
    runTask(device.settings->saveRoleConfig(config, PrinterRole::cuisine));

    TaskRunner<PrinterConnectionTestResult> sending(
        device.queue->enqueueAndSend(kTableTicket, PrinterRole::cuisine, QStringLiteral("Envoye.")));
    if (c.recorded == Recorded::uncertain) {
        // The ticket is out: only the printer's answer or the delivery timer can end the send.
        ASSERT_TRUE(waitUntil([&] { return kitchen.connectionCount() == 1; }));
        testsupport::drainEvents();
        EXPECT_FALSE(sending.isDone());
        advance(PrinterNetworkService::deliveryTimeout);
    }
    ASSERT_TRUE(sending.waitForDone());
    EXPECT_EQ(sending.result().success, c.recorded == Recorded::printed) << sending.result().message.toStdString();
    const QString id = runTask(device.queue->readJobs()).first().id;
    const PrintJob first = *runTask(device.jobs.coordinator->getJob(id));
    EXPECT_EQ(first.status, c.recorded == Recorded::printed ? PrintJobStatus::printed : PrintJobStatus::failed);
    EXPECT_EQ(first.lastError.value_or(QString()).contains(QStringLiteral("delivery_uncertain")),
              c.recorded == Recorded::uncertain);

    // The printer works again; the automatic retries come within a few seconds.
    kitchen.setBehaviour(Behaviour::answerStatus);
    const auto sentAgain = [&] { return kitchen.connectionCount() > 1; };
    if (c.recorded != Recorded::retried) {
        EXPECT_FALSE(reachedBefore(sentAgain, std::chrono::milliseconds(5000)));
    } else {
        ASSERT_TRUE(advanceUntil(sentAgain, std::chrono::milliseconds(5000)));
        ASSERT_TRUE(advanceUntil([&] { return runTask(device.jobs.coordinator->getJob(id))->status == PrintJobStatus::printed; },
                                 std::chrono::milliseconds(2000)));
        EXPECT_EQ(kitchen.connectionCount(), 2);
    }
    // A whole ticket on paper, followed by the status request only where it is asked.
    if (c.recorded != Recorded::uncertain) {
        ASSERT_TRUE(kitchen.waitForPayloads(1));
        EXPECT_EQ(kitchen.receivedPayloads().last(),
                  c.knownToAnswer ? kTableTicket + PrinterNetworkService::statusRequest : kTableTicket);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrinterStatusReplyTest,
    ::testing::Values(ReplyCase{"answersAfterTheTicket", Behaviour::answerStatus, true, Recorded::printed},
                      ReplyCase{"resetsMidTicket", Behaviour::resetMidWrite, true, Recorded::retried},
                      ReplyCase{"takesAllThenResetsBeforeAnswering", Behaviour::takeAllThenReset, true, Recorded::retried},
                      ReplyCase{"neverAnswersButKnownTo", Behaviour::record, true, Recorded::uncertain},
                      ReplyCase{"neverAnswersAndNotKnownTo", Behaviour::record, false, Recorded::printed}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace printingtest
