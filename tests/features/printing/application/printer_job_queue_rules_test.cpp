/*
 * Checks the rules of the print queue at their exact limits: answer codes, scheduled printing,
 * grouping of snapshots, retention, and cancelling or clearing tickets. Each test builds a device
 * whose queue works between the shared job documents, a local box of entries and markers, and
 * printers played by local listeners. A test usually writes to one of these and looks for the
 * effect in another. Time comes from the fixture's clock, which the tests advance themselves, so
 * ages and delays hold to the microsecond or millisecond. Tests that depend on shared snapshots
 * call ensureStarted first, and processPendingJobs runs a pass on demand.
 */
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "features/printing/domain/box_value.h"
#include "support/run_task.h"

#include <QTest>

using printing::Instant;
using printing::PrinterConnectionTestResult;
using printing::PrinterJobQueueService;
using printing::PrinterQueuedJobStatus;
using printing::PrinterRole;
using printing::PrintJob;
using printing::PrintJobStatus;
using printing::PrintRequestOptions;
using testsupport::runTask;

namespace printing {
// GoogleTest finds this through the argument's namespace, so it must stay in printing beside the
// type. Without it a failed comparison would show raw bytes instead of the fields. An absent code
// prints as "-".
void PrintTo(const PrinterConnectionTestResult &result, std::ostream *out)
{
    *out << "{" << result.success << ", \"" << result.message.toStdString() << "\", "
         << result.code.value_or(QStringLiteral("-")).toStdString() << ", " << result.attempts << "}";
}
} // namespace printing

namespace printingtest {
namespace {

// Built from a C string, which stops at the first zero byte; a ticket containing one would need an
// explicit length.
const QByteArray kTicket("\x1b@SOLE\n");

class QueueRulesTest : public PrintQueueFixture {
protected:
    PrinterConnectionTestResult send(const QueueDevice &device, PrinterRole role = PrinterRole::cuisine,
                                     PrintRequestOptions options = {}, QByteArray bytes = kTicket)
    {
        return runTask(device.queue->enqueueAndSend(bytes, role, QStringLiteral("Envoye."), options));
    }
    // A job written straight into the shared database, as another device would.
    PrintJob storeJob(const QueueDevice &device, PrintJob job)
    {
        // Setting the document directly, at the store's own path and in its own map form, lets a
        // test choose statuses and dates that a normal send would not give.
        runTask(device.jobs.documents->set(device.jobs.store->jobPath(job.printJobId), device.jobs.store->canonicalMap(job)));
        return job;
    }
    // The order id and sourceLineIds tie the job to line L1 of table T1, which is what
    // reconciliation needs to mark that line as sent.
    PrintJob printedJob(const QString &id, Instant updatedAt)
    {
        PrintJob job = networkJob(id, updatedAt);
        job.status = PrintJobStatus::printed;
        job.printedAt = updatedAt;
        job.orderId = QStringLiteral("T1");
        job.payload.insert(QStringLiteral("sourceLineIds"), docdb::Array{QStringLiteral("L1")});
        return job;
    }
    // Counted back from the fixture's clock, so an age stays exact until the test advances it.
    Instant ago(qint64 micros) const { return Instant{now().micros - micros}; }
    void putEntry(const QueueDevice &device, const QString &key, const QVariant &value)
    {
        runTask(device.box()->put(key, value));
    }
};

// The attempts field separates two kinds of answer: an unknown, delegated, scheduled or cancelled
// ticket reports 0, while an unreadable payload or a role without a printer counts as a try and
// reports 1.
TEST_F(QueueRulesTest, AnswersWithTheCodesOfEachCase)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // The printer belongs to host-B and not to this device, so a bar ticket is left for that host.
    configureEmbeddedPrinter(device, PrinterRole::bar, QStringLiteral("host-B"));

    const PrinterConnectionTestResult missing = runTask(device.queue->retryJob(QStringLiteral("nope")));
    EXPECT_EQ(missing, (PrinterConnectionTestResult{false, QStringLiteral("Ticket d'impression introuvable dans la file locale."),
                                                    QStringLiteral("printer_queue_job_not_found"), 0}));

    const PrinterConnectionTestResult delegated = send(device, PrinterRole::bar);
    EXPECT_EQ(delegated, (PrinterConnectionTestResult{false, QStringLiteral("Ticket en attente de l'appareil hote host-B."),
                                                      QStringLiteral("printer_job_delegated"), 0}));

    PrintJob unreadable = networkJob(QStringLiteral("badd0c0000000000"), now());
    // A number under "lines" makes the ticket document unreadable while the job itself can still
    // be found.
    unreadable.payload.insert(QStringLiteral("document"), docdb::Map{{QStringLiteral("lines"), 5}});
    storeJob(device, unreadable);
    const PrinterConnectionTestResult invalid = runTask(device.queue->retryJob(unreadable.printJobId));
    EXPECT_EQ(invalid, (PrinterConnectionTestResult{
                           false, QStringLiteral("Job d'impression invalide. Document ticket illisible ou incompatible."),
                           QStringLiteral("printer_queue_invalid_payload"), 1}));

    const PrinterConnectionTestResult caisse = send(device, PrinterRole::caisse);
    EXPECT_EQ(caisse.code, QStringLiteral("printer_queue_role_not_configured"));
    EXPECT_EQ(caisse.message, QStringLiteral("Impression indisponible pour Imprimante Caisse. Ticket conserve dans la file "
                                             "d'impression et sera reessaye automatiquement. Aucune imprimante configuree "
                                             "pour Imprimante Caisse."));
    EXPECT_EQ(caisse.attempts, 1);

    PrintRequestOptions later;
    later.tableId = QStringLiteral("T1");
    // Twenty minutes are 20 * 60 * 1,000,000 = 1,200,000,000 microseconds. The expected text says
    // 19:20, so the fixture's clock must read 19:00 local time at this point.
    later.scheduledAt = Instant{now().micros + 20 * 60 * printing::kMicrosPerSecond};
    const PrinterConnectionTestResult scheduled = send(device, PrinterRole::cuisine, later);
    EXPECT_EQ(scheduled, (PrinterConnectionTestResult{false, QStringLiteral("Impression Imprimante Cuisine programmee pour 19:20."),
                                                      QStringLiteral("printer_job_scheduled"), 0}));
    // On an empty list value(0) gives a default entry, so a missing ticket fails the checks below
    // instead of indexing out of range.
    const QString scheduledId = runTask(device.queue->readScheduledJobsForTable(QStringLiteral("T1"))).value(0).id;
    // A plain retry does not bring a scheduled ticket forward; it answers with the planned time
    // and opens no connection.
    EXPECT_EQ(runTask(device.queue->retryJob(scheduledId)).message, QStringLiteral("Impression programmee pour 19:20."));
    EXPECT_EQ(kitchen.connectionCount(), 0);

    runTask(device.queue->deleteJob(scheduledId));
    // A deleted ticket is still known as cancelled, so the answer differs from the "not found"
    // given for an unknown id.
    EXPECT_EQ(runTask(device.queue->retryJob(scheduledId)),
              (PrinterConnectionTestResult{false, QStringLiteral("Ticket d'impression annule."),
                                           QStringLiteral("printer_job_cancelled"), 0}));
    // Lets work still under way finish, so that a late connection would be counted.
    settle();
    EXPECT_EQ(kitchen.connectionCount(), 0);
}

TEST_F(QueueRulesTest, TheRetryTimerWakesUpForAScheduledTicket)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    PrintRequestOptions later;
    later.scheduledAt = Instant{now().micros + 30 * 60 * printing::kMicrosPerSecond};
    EXPECT_EQ(send(device, PrinterRole::cuisine, later).code, QStringLiteral("printer_job_scheduled"));

    m_clock->advance(std::chrono::minutes(29));
    settle();
    EXPECT_EQ(kitchen.connectionCount(), 0);
    // 29 minutes plus 61 seconds is 30 minutes and 1 second, so the ticket must print at most
    // about a second after its time.
    ASSERT_TRUE(advanceUntil([&] { return kitchen.receivedPayloads().size() == 1; }, std::chrono::seconds(61)));
    EXPECT_EQ(kitchen.receivedPayloads().first(), kTicket);
}

// The clock stands still during the burst, so the delay runs from one known instant: nothing is
// projected at 149 ms, and all ten jobs at 150 ms.
TEST_F(QueueRulesTest, SnapshotsAreProjectedOnce150MillisecondsAfterTheLast)
{
    const QueueDevice device = makeQueueDevice();
    // Jobs created by a second device reach the queue only as snapshots, not as its own sends.
    const JobsDevice other = makeDevice(QStringLiteral("other"));
    runTask(device.queue->ensureStarted());
    // Each change of another connection is reported on its own: the device's store tells the
    // queue and this listener in the same pass.
    QSet<QString> reported;
    auto registration = device.jobs.store->watchChangedJobs().listen([&](const QList<PrintJob> &jobs) {
        for (const PrintJob &job : jobs)
            reported.insert(job.printJobId);
    });
    for (int i = 0; i < 10; ++i) {
        const QString id = QStringLiteral("burst%1").arg(i);
        runTask(other.store->createOrRead(networkJob(id, now())));
        // Waiting for each job before writing the next makes them arrive as separate changes, and
        // ensures the last has arrived before the clock moves.
        ASSERT_TRUE(waitUntil([&] { return reported.contains(id); }));
    }
    settle();
    m_clock->advance(std::chrono::milliseconds(149));
    settle();
    EXPECT_TRUE(runTask(device.queue->readJobs()).isEmpty());
    m_clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return runTask(device.queue->readJobs()).size() == 10; }));
}

// One row of the retention table. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct RetentionCase {
    const char *name;
    const char *key;
    bool isEntry;          // a sent entry updated at `age` ago, else a marker written then
    qint64 ageMicros;      // -1: a marker that is not a date
    bool kept;
};

class BoxRetention : public QueueRulesTest, public ::testing::WithParamInterface<RetentionCase> {};

TEST_P(BoxRetention, PrunesToTheMicrosecond)
{
    const RetentionCase &c = GetParam();
    const QueueDevice device = makeQueueDevice();
    // Started before the entry is written, so its removal is left to the pass below.
    runTask(device.queue->ensureStarted());
    const QString key = QString::fromUtf8(c.key);
    if (c.isEntry) {
        printing::PrinterQueuedJob entry;
        entry.id = key;
        entry.status = PrinterQueuedJobStatus::sent;
        entry.createdAt = entry.updatedAt = ago(c.ageMicros);
        putEntry(device, key, printing::toBoxValue(entry.toMap()));
    } else {
        // The limits are tested to one microsecond, so the text form of the date has to keep
        // microseconds. "hier" cannot be read as a date, and such a marker is dropped.
        putEntry(device, key, c.ageMicros < 0 ? QStringLiteral("hier") : printing::toLocalIsoText(ago(c.ageMicros)));
    }
    runTask(device.queue->processPendingJobs());
    EXPECT_EQ(device.box()->containsKey(key), c.kept);
}

constexpr qint64 kHour = printing::kMicrosPerHour;

// The two limits differ at equality. A sent entry goes as soon as it is 48 hours old:
// 172,800,000,000 microseconds is removed, one less is kept. A marker goes only when older than 14
// days: 1,209,600,000,000 microseconds is kept, one more is removed.
INSTANTIATE_TEST_SUITE_P(
    Limits, BoxRetention,
    ::testing::Values(RetentionCase{"sentAtTheLimit", "job-a", true, 48 * kHour, false},
                      RetentionCase{"sentJustInside", "job-b", true, 48 * kHour - 1, true},
                      RetentionCase{"sentYesterday", "job-c", true, 47 * kHour, true},
                      RetentionCase{"hiddenMarkerOld", "hidden_sent_job::x", false, 14 * 24 * kHour + 1, false},
                      RetentionCase{"hiddenMarkerAtTheLimit", "hidden_sent_job::x", false, 14 * 24 * kHour, true},
                      RetentionCase{"reconciledMarkerOld", "reconciled_printed_job::x", false, 14 * 24 * kHour + 60 * 1000000LL, false},
                      RetentionCase{"markerNotADate", "reconciled_printed_job::y", false, -1, false}),
    [](const ::testing::TestParamInfo<RetentionCase> &info) { return std::string(info.param.name); });

TEST_F(QueueRulesTest, OldPrintedJobsNeitherComeBackNorReconcileAgain)
{
    const QueueDevice device = makeQueueDevice();
    orders::RoomTableState table;
    table.id = QStringLiteral("T1");
    table.isOpen = true;
    orders::RoomOrderLine line;
    line.id = QStringLiteral("L1");
    // The line has a single role, so one printed ticket is enough to bring it to sentAll.
    line.printerRoles = {QStringLiteral("cuisine")};
    table.lines = {line};
    runTask(device.orders->saveTable(table, QStringLiteral("open_table")));

    // Both jobs name the same line, so its status alone cannot tell which one was reconciled; the
    // markers checked below do. Only the 48-hour job has reached the limit.
    const PrintJob old = storeJob(device, printedJob(QStringLiteral("0ld0000000000001"), ago(48 * kHour)));
    const PrintJob recent = storeJob(device, printedJob(QStringLiteral("4ecen70000000002"), ago(47 * kHour)));
    const QString orders = QStringLiteral("restaurants/%1/room_orders").arg(kRestaurantId);
    // Reads under the collection's path include those of single orders, so the reads below the
    // slash are subtracted to leave those of the whole collection. With one read of the collection
    // and two of T1, 3 - 2 gives 1.
    const auto readsOfEveryOrder = [&] {
        return device.jobs.documents->readsUnder(orders) - device.jobs.documents->readsUnder(orders + QLatin1Char('/'));
    };
    // Taken after the table is saved, so that reads made by the setup do not count.
    const int before = readsOfEveryOrder();
    runTask(device.queue->ensureStarted());
    runTask(device.queue->processPendingJobs());
    // The printed tickets of the last days come with the queue's listen of them.
    advance(std::chrono::milliseconds(500));
    // A printed ticket reads its own order, never every order of every evening kept.
    EXPECT_EQ(readsOfEveryOrder(), before);

    const auto box = device.box();
    EXPECT_FALSE(box->containsKey(old.printJobId));
    EXPECT_FALSE(box->containsKey(QStringLiteral("reconciled_printed_job::") + old.printJobId));
    EXPECT_TRUE(box->containsKey(recent.printJobId));
    EXPECT_TRUE(box->containsKey(QStringLiteral("reconciled_printed_job::") + recent.printJobId));
    // The recent job's reconciliation marked its line once; its own marker keeps it from doing so again.
    EXPECT_EQ(runTask(device.orders->readTable(QStringLiteral("T1")))->lines.first().sendStatus,
              orders::RoomLineSendStatus::sentAll);
}

// The age limit is strict here, unlike the one for sent entries: a pending job exactly 48 hours
// old stays, and one microsecond more cancels it.
TEST_F(QueueRulesTest, CancelsTicketsTooOldToPrint)
{
    const QueueDevice device = makeQueueDevice();
    const PrintJob stale = storeJob(device, networkJob(QStringLiteral("57a1e00000000001"), ago(48 * kHour + 1)));
    const PrintJob limit = storeJob(device, networkJob(QStringLiteral("11m17000000000002"), ago(48 * kHour)));
    // No pass is asked for: the cancellation must already be recorded when the start completes.
    runTask(device.queue->ensureStarted());

    EXPECT_EQ(runTask(device.jobs.coordinator->getJob(limit.printJobId))->status, PrintJobStatus::pending);
    EXPECT_TRUE(device.box()->containsKey(limit.printJobId));
    const auto cancelled = runTask(device.jobs.coordinator->getJob(stale.printJobId));
    EXPECT_EQ(cancelled->status, PrintJobStatus::cancelled);
    EXPECT_EQ(cancelled->lastError, QStringLiteral("Ticket d'impression trop ancien annule automatiquement pour eviter une "
                                                   "reimpression tardive."));
    // The snapshot of the cancellation takes its entry away.
    EXPECT_TRUE(advanceUntil([&] { return !device.box()->containsKey(stale.printJobId); }, std::chrono::milliseconds(500)));
}

// Follows tickets from scheduled to printed to cleared, then a failed one to its deletion. The
// clock is never advanced, so the scheduled tickets cannot print because their hour has come.
TEST_F(QueueRulesTest, ManagesScheduledSentAndFailedTickets)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    PrintRequestOptions later;
    later.tableId = QStringLiteral("T9");
    later.scheduledAt = Instant{now().micros + 3600 * printing::kMicrosPerSecond};
    // Asking for a table with nothing scheduled gives a code rather than an exception.
    EXPECT_EQ(runTask(device.queue->printScheduledJobsNowForTable(QStringLiteral("T9"))).code,
              QStringLiteral("printer_scheduled_job_not_found"));
    // Different bytes keep the two sends from counting as one ticket repeated.
    send(device, PrinterRole::cuisine, later, "\x1b@ONE\n");
    send(device, PrinterRole::cuisine, later, "\x1b@TWO\n");
    ASSERT_EQ(runTask(device.queue->readScheduledJobsForTable(QStringLiteral("T9"))).size(), 2);

    // This local hides the fixture's now() for the rest of the test.
    const PrinterConnectionTestResult now = runTask(device.queue->printScheduledJobsNowForTable(QStringLiteral("T9")));
    EXPECT_TRUE(now.success);
    EXPECT_EQ(now.message, QStringLiteral("2 impressions programmees lancees maintenant."));
    ASSERT_TRUE(kitchen.waitForPayloads(2));
    send(device, PrinterRole::cuisine, {}, "\x1b@THREE\n");
    ASSERT_TRUE(kitchen.waitForPayloads(3));

    // The two released tickets and the one sent directly make 3.
    EXPECT_EQ(runTask(device.queue->clearSentJobs()), 3);
    EXPECT_TRUE(runTask(device.queue->readJobs()).isEmpty());
    // A new pass must not bring the cleared tickets back into the list.
    runTask(device.queue->processPendingJobs());
    EXPECT_TRUE(runTask(device.queue->readJobs()).isEmpty());

    LocalPrinterListener off(LocalPrinterListener::Behaviour::refuse);
    // Takes the place of the kitchen listener for the same role, so the next ticket fails and
    // stays in the queue.
    configureNetworkPrinter(device, PrinterRole::cuisine, off);
    send(device, PrinterRole::cuisine, {}, "\x1b@FOUR\n");
    const auto failed = runTask(device.queue->readJobs());
    // Exactly one entry also shows that the three cleared tickets are still hidden.
    ASSERT_EQ(failed.size(), 1);
    runTask(device.queue->deleteJob(failed.first().id));
    // Deleting reaches beyond the local list: the shared job becomes cancelled instead of staying
    // failed and open to a retry.
    EXPECT_EQ(runTask(device.jobs.coordinator->getJob(failed.first().id))->status, PrintJobStatus::cancelled);
    EXPECT_TRUE(runTask(device.queue->readJobs()).isEmpty());
}

} // namespace
} // namespace printingtest
