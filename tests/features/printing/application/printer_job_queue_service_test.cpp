#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "features/printing/domain/print_time.h"
#include "support/run_task.h"

#include <QTest>

using printing::PrinterConnectionTestResult;
using printing::PrinterQueuedJobStatus;
using printing::PrinterRole;
using printing::PrintJob;
using printing::PrintJobStatus;
using printing::PrintRequestOptions;
using testsupport::runTask;

namespace printingtest {
namespace {

QByteArray ticketBytes(int n)
{
    return QByteArray("\x1b@TICKET ") + QByteArray::number(n) + QByteArray("\n\x1dV\x00", 4);
}

[[maybe_unused]] PrintRequestOptions orderTicket(const QString &tableId, const QStringList &lineIds = {})
{
    docdb::Array ids;
    for (const QString &id : lineIds)
        ids.append(id);
    PrintRequestOptions options;
    options.tableId = tableId;
    options.ticketLabel = QStringLiteral("Table 4");
    options.idempotencyPayload = docdb::Map{{QStringLiteral("tableId"), tableId},
                                            {QStringLiteral("text"), QStringLiteral("2 X STEAK")},
                                            {QStringLiteral("sourceLineIds"), ids}};
    return options;
}

// Sends tickets 0 to count-1 one after the other, then counts itself done.
QCoro::Task<void> sendTickets(std::shared_ptr<printing::PrinterJobQueueService> queue, int count, int *done)
{
    for (int n = 0; n < count; ++n) {
        auto sending = queue->enqueueAndSend(ticketBytes(n), PrinterRole::cuisine, QStringLiteral("ok"));
        try {
            co_await sending;
        } catch (...) {
            // A lost race on the shared file is retried by the passes.
        }
    }
    ++*done;
}

class PrinterJobQueueTest : public PrintQueueFixture {
protected:
    PrinterConnectionTestResult send(const QueueDevice &device, int n, PrinterRole role = PrinterRole::cuisine,
                                     PrintRequestOptions options = {})
    {
        return runTask(device.queue->enqueueAndSend(ticketBytes(n), role, QStringLiteral("Envoye."), options));
    }
    std::optional<PrintJob> job(const QueueDevice &device, const QString &id)
    {
        return runTask(device.jobs.coordinator->getJob(id));
    }
    QList<printing::PrinterQueuedJob> entries(const QueueDevice &device) { return runTask(device.queue->readJobs()); }
    // The record once refused made at last, and ticket n on paper once.
    void expectRecordedAndPrintedOnce(const QueueDevice &device, const QString &id, const LocalPrinterListener &printer,
                                      int n)
    {
        EXPECT_EQ(job(device, id)->status, PrintJobStatus::printed);
        EXPECT_FALSE(device.box()->containsKey(QStringLiteral("sent_unconfirmed_job::") + id));
        settle();
        EXPECT_EQ(printer.receivedPayloads().count(ticketBytes(n)), 1);
    }
    // Sends ticket n while the store refuses to record it as printed; the store stays so.
    QString sendWithItsRecordRefused(const QueueDevice &device, int n)
    {
        refusePrintedRecords(device);
        EXPECT_THROW(send(device, n), docdb::CloudError);
        return entries(device).first().id;
    }
};

TEST_F(PrinterJobQueueTest, SendsATicketOnceAndAnswersTheRepeatAsAlreadyPrinted)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);

    const PrinterConnectionTestResult first = send(device, 1);
    EXPECT_TRUE(first.success) << first.message.toStdString();
    ASSERT_TRUE(kitchen.waitForPayloads(1));
    EXPECT_EQ(kitchen.receivedPayloads().first(), ticketBytes(1));
    // Created already claimed, then recorded: two writes of the job.
    EXPECT_EQ(device.jobs.documents->writesTo(QStringLiteral("print_jobs")), 2);

    const PrinterConnectionTestResult again = send(device, 1);
    EXPECT_TRUE(again.success);
    EXPECT_EQ(again.message, QStringLiteral("Ticket deja imprime."));
    settle();
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);

    const auto list = entries(device);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().status, PrinterQueuedJobStatus::sent);
    EXPECT_EQ(list.first().lastMessage, QStringLiteral("Envoye."));
    EXPECT_EQ(job(device, list.first().id)->status, PrintJobStatus::printed);
}

TEST_F(PrinterJobQueueTest, KeepsAFailedTicketAndRetriesItUntilThreeFailures)
{
    LocalPrinterListener bar(LocalPrinterListener::Behaviour::refuse);
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::bar, bar);

    const PrinterConnectionTestResult result = send(device, 2, PrinterRole::bar);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral(
        "Impression indisponible pour Imprimante Bar. Ticket conserve dans la file d'impression et sera reessaye "
        "automatiquement. ")))
        << result.message.toStdString();
    EXPECT_EQ(result.attempts, 1);
    const QString id = entries(device).first().id;
    EXPECT_EQ(job(device, id)->status, PrintJobStatus::failed);

    // 1.5 s after the failure: the clock is checked up to 1.45 s, the last step short of the
    // timer (a step onto 1.5 s fires it, and a fast machine finishes the retry within it).
    EXPECT_FALSE(reachedBefore([&] { return job(device, id)->retryCount == 2; }, std::chrono::milliseconds(1400)));
    EXPECT_TRUE(advanceUntil([&] { return job(device, id)->retryCount == 2; }, std::chrono::milliseconds(500)));
    EXPECT_TRUE(advanceUntil([&] { return job(device, id)->retryCount == 3; }, std::chrono::milliseconds(2000)));
    EXPECT_TRUE(job(device, id)->lastError->endsWith(QStringLiteral(" Reessai automatique suspendu apres 3 tentatives.")));
    advance(std::chrono::milliseconds(4500));
    EXPECT_EQ(job(device, id)->retryCount, 3);
    EXPECT_EQ(entries(device).first().status, PrinterQueuedJobStatus::failed);

    // The same ticket sent again past its automatic attempts: tried once by hand, and no
    // longer promised to the queue's retries, which will not come.
    const PrinterConnectionTestResult again = send(device, 2, PrinterRole::bar);
    EXPECT_FALSE(again.success);
    EXPECT_TRUE(again.message.startsWith(QStringLiteral(
        "Impression indisponible pour Imprimante Bar. Ticket conserve dans la file d'impression, sans nouvel essai "
        "automatique : relancez-le a la main. ")))
        << again.message.toStdString();
    EXPECT_EQ(job(device, id)->retryCount, 4);
    advance(std::chrono::milliseconds(4500));
    EXPECT_EQ(job(device, id)->retryCount, 4);

    // A manual retry ignores the cap and never adds the note.
    const PrinterConnectionTestResult manual = runTask(device.queue->retryJob(id));
    EXPECT_FALSE(manual.success);
    EXPECT_EQ(manual.attempts, 5);
    EXPECT_FALSE(job(device, id)->lastError->contains(QStringLiteral("suspendu")));
}

// The printer refused, then is switched on: the automatic retry promised prints the ticket
// on the same port, with no tap.
TEST_F(PrinterJobQueueTest, APrinterBackBeforeTheAutomaticRetryGetsTheTicketWithoutATap)
{
    LocalPrinterListener bar(LocalPrinterListener::Behaviour::refuse);
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::bar, bar);
    const PrinterConnectionTestResult refused = send(device, 3, PrinterRole::bar);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("sera reessaye automatiquement"))) << refused.message.toStdString();
    const QString id = entries(device).first().id;

    bar.switchOn();
    EXPECT_TRUE(advanceUntil([&] { return job(device, id)->status == PrintJobStatus::printed; },
                             std::chrono::milliseconds(2000)));
    ASSERT_TRUE(bar.waitForPayloads(1));
    EXPECT_EQ(bar.receivedPayloads().first(), ticketBytes(3));
    EXPECT_EQ(entries(device).first().status, PrinterQueuedJobStatus::sent);
}

TEST_F(PrinterJobQueueTest, TwoTapsOnRetryShareOneAttempt)
{
    LocalPrinterListener off(LocalPrinterListener::Behaviour::refuse);
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, off);
    send(device, 4);
    const QString id = entries(device).first().id;
    LocalPrinterListener kitchen;
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);

    auto first = device.queue->retryJob(id);
    auto second = device.queue->retryJob(id);
    const PrinterConnectionTestResult one = runTask(std::move(first));
    const PrinterConnectionTestResult two = runTask(std::move(second));
    EXPECT_TRUE(one.success);
    EXPECT_EQ(one, two);
    ASSERT_TRUE(kitchen.waitForPayloads(1));
    settle();
    EXPECT_EQ(kitchen.connectionCount(), 1);
}

// The printer switched on while an automatic attempt was still stuck on it: the retry asked
// for then must try the printer again, not answer with that attempt's stale failure.
TEST_F(PrinterJobQueueTest, ARetryAskedWhileAnAutomaticAttemptIsUnderWayTriesThePrinterAgain)
{
    LocalPrinterListener off(LocalPrinterListener::Behaviour::refuse);
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::bar, off);
    ASSERT_FALSE(send(device, 5, PrinterRole::bar).success);
    const QString id = entries(device).first().id;
    LocalPrinterListener stuck(LocalPrinterListener::Behaviour::neverComplete);
    configureNetworkPrinter(device, PrinterRole::bar, stuck);
    // The automatic attempt has claimed the job and is connecting.
    ASSERT_TRUE(advanceUntil([&] { return job(device, id)->status == PrintJobStatus::claimed; },
                             std::chrono::milliseconds(3000)));

    LocalPrinterListener bar;
    configureNetworkPrinter(device, PrinterRole::bar, bar);
    auto retrying = device.queue->retryJob(id);
    ASSERT_TRUE(advanceUntil([&] { return retrying.isReady(); }, std::chrono::milliseconds(8000)));
    const PrinterConnectionTestResult retried = runTask(std::move(retrying));
    EXPECT_TRUE(retried.success) << retried.message.toStdString();
    EXPECT_TRUE(bar.waitForPayloads(1));
    EXPECT_EQ(job(device, id)->status, PrintJobStatus::printed);
}

TEST_F(PrinterJobQueueTest, ALostConfirmationIsRecordedWithoutPrintingAgain)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    const QString id = sendWithItsRecordRefused(device, 3);
    ASSERT_TRUE(kitchen.waitForPayloads(1));
    EXPECT_TRUE(device.box()->containsKey(QStringLiteral("sent_unconfirmed_job::") + id));

    // Still unreachable at the next attempt: nothing is sent, the record is tried again.
    advance(std::chrono::milliseconds(200));
    device.jobs.documents->failCommitsWhen({});
    ASSERT_TRUE(advanceUntil(
        [&] {
            return job(device, id)->status == PrintJobStatus::printed
                && !device.box()->containsKey(QStringLiteral("sent_unconfirmed_job::") + id)
                && entries(device).first().status == PrinterQueuedJobStatus::sent;
        },
        std::chrono::milliseconds(3000)));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
    EXPECT_EQ(kitchen.connectionCount(), 1);
    EXPECT_FALSE(device.box()->containsKey(QStringLiteral("sent_unconfirmed_job::") + id));
    EXPECT_EQ(entries(device).first().status, PrinterQueuedJobStatus::sent);
}

TEST_F(PrinterJobQueueTest, ALostConfirmationIsRecordedWhileOtherTicketsKeepPrinting)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    const QString id = sendWithItsRecordRefused(device, 3);
    device.jobs.documents->failCommitsWhen({});

    // A busy evening: a ticket a second, each printed and recorded. The record left behind
    // must not wait for a quiet moment, or a peer takes the job over once its claim lapses
    // and prints it a second time.
    for (int n = 10; n < 14; ++n) {
        EXPECT_TRUE(send(device, n).success);
        advance(std::chrono::milliseconds(1000));
    }
    ASSERT_TRUE(kitchen.waitForPayloads(5));
    expectRecordedAndPrintedOnce(device, id, kitchen, 3);
}

TEST_F(PrinterJobQueueTest, ALostConfirmationIsRecordedBeforeOlderTicketsAreRetried)
{
    LocalPrinterListener refusingBar(LocalPrinterListener::Behaviour::refuse);
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::bar, refusingBar);
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    EXPECT_FALSE(send(device, 1, PrinterRole::bar).success);
    advance(std::chrono::milliseconds(100));
    const QString id = sendWithItsRecordRefused(device, 3);

    // The link back for a single write before it breaks again.
    int writesLeft = 1;
    device.jobs.documents->failCommitsWhen([&writesLeft](const QList<docdb::Write> &) { return writesLeft-- <= 0; });
    EXPECT_TRUE(advanceUntil([&] { return job(device, id)->status == PrintJobStatus::printed; },
                             std::chrono::milliseconds(3000)));
    device.jobs.documents->failCommitsWhen({});
    settle();
    EXPECT_EQ(kitchen.receivedPayloads().count(ticketBytes(3)), 1);
}

TEST_F(PrinterJobQueueTest, ALostConfirmationIsRecordedWhileTheReadOfEveryJobKeepsFailing)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    const QString id = sendWithItsRecordRefused(device, 3);

    // Writes go through again, but the long read of every job breaks each time.
    device.jobs.documents->failCommitsWhen({});
    device.jobs.documents->failReads(QStringLiteral("restaurants/%1/print_jobs").arg(kRestaurantId),
                                     docdb::Source::Default,
                                     docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("coupure")), 1000);
    EXPECT_TRUE(advanceUntil([&] { return job(device, id)->status == PrintJobStatus::printed; },
                             std::chrono::milliseconds(3000)));
    expectRecordedAndPrintedOnce(device, id, kitchen, 3);
}

TEST_F(PrinterJobQueueTest, TwoDevicesSendingTheSameHundredTicketsPrintEachOnce)
{
    LocalPrinterListener kitchen;
    const QueueDevice a = makeQueueDevice();
    const QueueDevice b = makeQueueDevice();
    configureNetworkPrinter(a, PrinterRole::cuisine, kitchen);
    runTask(a.queue->ensureStarted());
    runTask(b.queue->ensureStarted());

    constexpr int tickets = 100;
    int done = 0;
    auto fromA = sendTickets(a.queue, tickets, &done);
    auto fromB = sendTickets(b.queue, tickets, &done);
    // Retry passes keep running on both devices meanwhile.
    while (done < 2)
        step(std::chrono::milliseconds(200));
    advance(std::chrono::milliseconds(3000));
    ASSERT_TRUE(kitchen.waitForPayloads(tickets));
    settle();
    QMap<QByteArray, int> copies;
    for (const QByteArray &payload : kitchen.receivedPayloads())
        ++copies[payload];
    EXPECT_EQ(copies.size(), tickets);
    for (auto it = copies.cbegin(); it != copies.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    const QList<PrintJob> jobs = runTask(a.jobs.coordinator->readJobs());
    EXPECT_EQ(jobs.size(), tickets);
    EXPECT_TRUE(std::all_of(jobs.cbegin(), jobs.cend(), [](const PrintJob &j) { return j.status == PrintJobStatus::printed; }));
}

TEST_F(PrinterJobQueueTest, AClaimLeftByAStoppedDeviceIsPrintedOnceAfterFortyFiveSeconds)
{
    LocalPrinterListener kitchen;
    const QueueDevice stopped = makeQueueDevice();
    const QueueDevice other = makeQueueDevice();
    configureNetworkPrinter(other, PrinterRole::cuisine, kitchen);

    // The stopped device scheduled the job and claimed it, then went away before sending.
    const PrinterConnectionTestResult delegated = [&] {
        const PrintJob job = runTask(stopped.jobs.coordinator->schedulePrintJob(
            QStringLiteral("print::cuisine::::Ticket Cuisine::x"), QString(),
            {{QStringLiteral("role"), QStringLiteral("cuisine")},
             {QStringLiteral("bytesBase64"), QString::fromLatin1(ticketBytes(7).toBase64())}},
            QStringLiteral("h"), std::nullopt, QStringLiteral("lan"), QStringLiteral("Ticket Cuisine")));
        runTask(stopped.jobs.coordinator->claimJobIfEligible(job));
        return runTask(other.queue->retryJob(job.printJobId));
    }();
    EXPECT_FALSE(delegated.success);
    EXPECT_EQ(delegated.code, QStringLiteral("printer_job_delegated"));
    EXPECT_TRUE(delegated.message.startsWith(QStringLiteral("Ticket deja pris en charge par ")));
    settle();
    EXPECT_EQ(kitchen.connectionCount(), 0);

    EXPECT_FALSE(reachedBefore([&] { return kitchen.connectionCount() > 0; }, std::chrono::milliseconds(44000)));
    ASSERT_TRUE(advanceUntil([&] { return kitchen.receivedPayloads().size() == 1; }, std::chrono::milliseconds(10000)));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
    EXPECT_EQ(kitchen.receivedPayloads().first(), ticketBytes(7));
}

// A device restarted while its store is out of reach: its queue's failed start must not stay
// its answer for good, and the tickets already waiting print once the store answers.
TEST_F(PrinterJobQueueTest, AQueueWhoseStartFailedStartsAgainAndPrintsWhatWaits)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    const PrintJob waiting = runTask(device.jobs.coordinator->schedulePrintJob(
        QStringLiteral("print::cuisine::::Ticket Cuisine::waiting"), QString(),
        {{QStringLiteral("role"), QStringLiteral("cuisine")},
         {QStringLiteral("bytesBase64"), QString::fromLatin1(ticketBytes(9).toBase64())}},
        QStringLiteral("h"), std::nullopt, QStringLiteral("lan"), QStringLiteral("Ticket Cuisine")));

    device.jobs.documents->failDefaultReadsWith = QStringLiteral("unavailable");
    EXPECT_ANY_THROW(runTask(device.queue->ensureStarted()));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.connectionCount(), 0);

    device.jobs.documents->failDefaultReadsWith.reset();
    ASSERT_TRUE(advanceUntil([&] { return kitchen.receivedPayloads().size() == 1; }, std::chrono::milliseconds(5000)));
    EXPECT_NO_THROW(runTask(device.queue->ensureStarted()));
    ASSERT_TRUE(advanceUntil([&] { return job(device, waiting.printJobId)->status == PrintJobStatus::printed; },
                             std::chrono::milliseconds(3000)));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
    EXPECT_EQ(kitchen.receivedPayloads().first(), ticketBytes(9));
}

// A store out of reach while a pass attempts a ticket is no fault of the ticket: it is not
// failed as an invalid payload (three such passes would end its automatic retries), and it
// prints once the store answers.
TEST_F(PrinterJobQueueTest, AStoreOutOfReachDuringAnAttemptDoesNotFailTheTicketAsInvalid)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    int claimsToFail = 1;
    device.jobs.documents->failCommitsWhen([&claimsToFail](const QList<docdb::Write> &writes) {
        const bool claims = !writes.isEmpty()
            && writes.first().data.value(QStringLiteral("status")).toString() == QStringLiteral("claimed");
        return claims && claimsToFail-- > 0;
    });
    const PrintJob waiting = runTask(device.jobs.coordinator->schedulePrintJob(
        QStringLiteral("print::cuisine::::Ticket Cuisine::unreachable"), QString(),
        {{QStringLiteral("role"), QStringLiteral("cuisine")},
         {QStringLiteral("bytesBase64"), QString::fromLatin1(ticketBytes(11).toBase64())}},
        QStringLiteral("h"), std::nullopt, QStringLiteral("lan"), QStringLiteral("Ticket Cuisine")));
    QStringList failures;
    device.jobs.documents->onCommitted([&failures](const QList<docdb::Write> &writes) {
        for (const docdb::Write &write : writes)
            if (write.data.value(QStringLiteral("status")).toString() == QStringLiteral("failed"))
                failures.append(write.data.value(QStringLiteral("lastError")).toString());
    });
    runTask(device.queue->ensureStarted());

    ASSERT_TRUE(advanceUntil([&] { return job(device, waiting.printJobId)->status == PrintJobStatus::printed; },
                             std::chrono::milliseconds(10000)));
    EXPECT_LT(claimsToFail, 1) << "the claim never failed: nothing was tried";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('|')).toStdString();
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

// A pass that fails at its start (the store out of reach) schedules the next one: the ticket
// waiting here prints once the store answers, with no other change to wake the queue.
TEST_F(PrinterJobQueueTest, AFailedPassIsFollowedByAnotherOnceTheStoreAnswers)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    runTask(device.queue->ensureStarted());
    device.jobs.documents->failDefaultReadsWith = QStringLiteral("unavailable");
    const PrintJob waiting = runTask(device.jobs.coordinator->schedulePrintJob(
        QStringLiteral("print::cuisine::::Ticket Cuisine::pass"), QString(),
        {{QStringLiteral("role"), QStringLiteral("cuisine")},
         {QStringLiteral("bytesBase64"), QString::fromLatin1(ticketBytes(12).toBase64())}},
        QStringLiteral("h"), std::nullopt, QStringLiteral("lan"), QStringLiteral("Ticket Cuisine")));
    advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(kitchen.connectionCount(), 0);

    device.jobs.documents->failDefaultReadsWith.reset();
    ASSERT_TRUE(advanceUntil([&] { return kitchen.receivedPayloads().size() == 1; }, std::chrono::milliseconds(5000)));
    ASSERT_TRUE(advanceUntil([&] { return job(device, waiting.printJobId)->status == PrintJobStatus::printed; },
                             std::chrono::milliseconds(3000)));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

// A device stuck past its claim's 45 seconds (its printer stalled) comes back with a
// failure while the device that took the job over has printed it and not yet recorded it:
// the failure must not free the job, or the stuck device's retry prints it a second time.
TEST_F(PrinterJobQueueTest, ALapsedClaimsFailureLeavesTheJobToTheDeviceThatTookItOver)
{
    LocalPrinterListener kitchen;
    const QueueDevice stuck = makeQueueDevice();
    const QueueDevice other = makeQueueDevice();
    configureNetworkPrinter(other, PrinterRole::cuisine, kitchen);
    // The device that takes over loses the store right after its bytes went out.
    refusePrintedRecords(other);

    const PrintJob job = runTask(stuck.jobs.coordinator->schedulePrintJob(
        QStringLiteral("print::cuisine::::Ticket Cuisine::lapsed"), QString(),
        {{QStringLiteral("role"), QStringLiteral("cuisine")},
         {QStringLiteral("bytesBase64"), QString::fromLatin1(ticketBytes(8).toBase64())}},
        QStringLiteral("h"), std::nullopt, QStringLiteral("lan"), QStringLiteral("Ticket Cuisine")));
    // The stuck device's attempt: its claim, then nothing until its printer answers.
    const PrintJob stuckClaim = runTask(stuck.jobs.coordinator->claimJobIfEligible(job)).job;
    runTask(other.queue->ensureStarted());
    ASSERT_TRUE(advanceUntil([&] { return kitchen.receivedPayloads().size() == 1; }, std::chrono::milliseconds(50000)));
    ASSERT_TRUE(advanceUntil(
        [&] { return other.box()->containsKey(QStringLiteral("sent_unconfirmed_job::") + job.printJobId); },
        std::chrono::milliseconds(1000)));
    // Its retries of the record fail as well, and leave the job its own.
    advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(this->job(other, job.printJobId)->status, PrintJobStatus::claimed);
    EXPECT_EQ(this->job(other, job.printJobId)->claimedBy, other.deviceId());

    const PrintJob afterFailure =
        runTask(stuck.jobs.coordinator->markDeliveryUncertain(stuckClaim, QStringLiteral("delai d'envoi depasse")));
    EXPECT_EQ(afterFailure.status, PrintJobStatus::claimed);
    EXPECT_EQ(afterFailure.claimedBy, other.deviceId());
    EXPECT_EQ(afterFailure.retryCount, 0);
    const PrinterConnectionTestResult retried = runTask(stuck.queue->retryJob(job.printJobId));
    EXPECT_EQ(retried.code, QStringLiteral("printer_job_delegated"));

    other.jobs.documents->failCommitsWhen({});
    ASSERT_TRUE(advanceUntil([&] { return this->job(other, job.printJobId)->status == PrintJobStatus::printed; },
                             std::chrono::milliseconds(3000)));
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
    EXPECT_EQ(kitchen.connectionCount(), 1);
}

// A table's page hears the changes of its own tickets only, a ticket moved away included.
TEST_F(PrinterJobQueueTest, ATablesListHearsItsOwnTicketsOnly)
{
    const QueueDevice device = makeQueueDevice();
    runTask(device.queue->ensureStarted());
    const std::shared_ptr<kvstore::Box> box = device.box();
    auto put = [&box, this](const QString &id, const QString &table) {
        const QString at = printing::toLocalIsoText(now());
        runTask(box->put(id, QVariantMap{{QStringLiteral("id"), id},
                                         {QStringLiteral("status"), QStringLiteral("sent")},
                                         {QStringLiteral("tableId"), table},
                                         {QStringLiteral("createdAt"), at},
                                         {QStringLiteral("updatedAt"), at}}));
    };
    put(QStringLiteral("a1"), QStringLiteral("T1"));
    put(QStringLiteral("b1"), QStringLiteral("T2"));

    QList<QStringList> heard;
    auto listening = device.queue->watchJobsForTable(QStringLiteral("T1")).listen(
        [&heard](const QList<printing::PrinterQueuedJob> &jobs) {
            QStringList ids;
            for (const printing::PrinterQueuedJob &job : jobs)
                ids.append(job.id);
            heard.append(ids);
        });
    settle();
    ASSERT_EQ(heard, (QList<QStringList>{{QStringLiteral("a1")}}));

    put(QStringLiteral("b2"), QStringLiteral("T2"));
    runTask(box->remove(QStringLiteral("b1")));
    settle();
    EXPECT_EQ(heard.size(), 1);

    step(std::chrono::seconds(1));
    put(QStringLiteral("a2"), QStringLiteral("T1"));
    put(QStringLiteral("a1"), QStringLiteral("T2"));
    settle();
    EXPECT_EQ(heard, (QList<QStringList>{{QStringLiteral("a1")},
                                         {QStringLiteral("a2"), QStringLiteral("a1")},
                                         {QStringLiteral("a2")}}));
}

} // namespace
} // namespace printingtest
