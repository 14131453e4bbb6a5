// The print queue of a restaurant that has printed for a year: what it reads follows the
// tickets still to print and the last days' changes, never the jobs kept.
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <optional>

using printing::PrinterRole;
using printing::PrintJob;
using printing::PrintJobStatus;
using testsupport::runTask;

namespace printingtest {
namespace {

constexpr qint64 kHistoryHour = printing::kMicrosPerHour;

QByteArray historyTicket(int n)
{
    return QByteArray("\x1b@TICKET ") + QByteArray::number(n) + QByteArray("\n\x1dV\x00", 4);
}

class PrintQueueHistoryTest : public PrintQueueFixture {
protected:
    // Printed tickets of the past, the newest three days old, straight into the shared file.
    void keepPrintedJobs(int count, int days = 365, double newestAgeHours = 72)
    {
        const JobsDevice writer = makeDevice(QStringLiteral("history"));
        writeKeptJobs(*writer.documents, kRestaurantId, now(), count, days, newestAgeHours);
    }
    // A job another device left waiting, as the store holds it.
    PrintJob waitingJob(const QString &id, const QString &role = QStringLiteral("cuisine"))
    {
        PrintJob job = networkJob(id, now(), role);
        job.payload.insert(QStringLiteral("bytesBase64"), QString::fromLatin1(historyTicket(900).toBase64()));
        return runTask(makeDevice(QStringLiteral("peer")).store->createOrRead(job));
    }
    QList<printing::PrinterQueuedJob> entries(const QueueDevice &device) { return runTask(device.queue->readJobs()); }
};

TEST_F(PrintQueueHistoryTest, TheStartReadsTheTicketsStillToPrintNotTheOnesPrinted)
{
    keepPrintedJobs(3000);
    const PrintJob waiting = waitingJob(QStringLiteral("waiting-1"));
    const QueueDevice device = makeQueueDevice();
    runTask(device.queue->ensureStarted());
    settle();

    const QList<printing::PrinterQueuedJob> listed = entries(device);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, waiting.printJobId);
    // The waiting ticket (read and heard), not the year of printed ones.
    EXPECT_LE(device.jobs.counted->queriedJobs + device.jobs.counted->heardJobs, 4);
    EXPECT_LE(device.jobs.counted->largestAnswer, 1);
    EXPECT_LE(device.jobs.counted->largestHeld, 1);
}

// The window of the last days is listened to once the start is over: its first answer (every
// job of those days) is read beside what follows, not before the queue is ready. A ticket made
// meanwhile is in that answer.
TEST_F(PrintQueueHistoryTest, TheStartIsReadyBeforeTheLastDaysAreAskedForAndMissesNothingMadeMeanwhile)
{
    keepPrintedJobs(300, 1, 0);
    const QueueDevice device = makeQueueDevice();
    runTask(device.queue->ensureStarted());
    EXPECT_EQ(device.jobs.counted->listensOpened, 0);
    const PrintJob waiting = waitingJob(QStringLiteral("made-meanwhile"));

    ASSERT_TRUE(advanceUntil([&] { return entries(device).size() == 301; }, std::chrono::milliseconds(5000)));
    EXPECT_GE(device.jobs.counted->listensOpened, 1);
    EXPECT_EQ(entries(device).first().id, waiting.printJobId);
}

TEST_F(PrintQueueHistoryTest, ARetryPassReadsOnlyWhatItRetries)
{
    keepPrintedJobs(3000, 365, 1);
    LocalPrinterListener kitchen(LocalPrinterListener::Behaviour::refuse);
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    const auto first = runTask(device.queue->enqueueAndSend(historyTicket(1), PrinterRole::cuisine, QStringLiteral("ok")));
    ASSERT_FALSE(first.success);

    device.jobs.counted->reset();
    const int readsBefore = device.jobs.documents->reads;
    // Two passes at least, each retrying the one ticket.
    advance(std::chrono::milliseconds(4000));
    EXPECT_GE(device.jobs.documents->reads - readsBefore, 2);
    EXPECT_EQ(runTask(device.jobs.coordinator->getJob(entries(device).first().id))->retryCount, 3);
    // Each pass answered with the ticket waiting, never with the tickets printed.
    EXPECT_LE(device.jobs.counted->largestAnswer, 1);
    EXPECT_LE(device.jobs.counted->queriedJobs, 10);
}

// The box mirrors the last two days of tickets, sent ones included (the queue page lists them):
// a device started again looks up what its passes need, not every ticket decoded whole.
TEST_F(PrintQueueHistoryTest, ARestartedQueueKeepsTheTicketsSentDecodedOnlyWhenAskedFor)
{
    keepPrintedJobs(400, 1, 0);
    const QueueDevice first = makeQueueDevice();
    runTask(first.queue->ensureStarted());
    ASSERT_TRUE(advanceUntil([&] { return entries(first).size() == 400; }, std::chrono::milliseconds(5000)));
    runTask(first.queue->dispose());
    const PrintJob waiting = waitingJob(QStringLiteral("waiting-after-restart"));

    const QueueDevice again = restartQueueDevice(first.dataDir->path());
    runTask(again.queue->ensureStarted());
    // The window's first answer heard and projected again.
    advance(std::chrono::milliseconds(1000));
    EXPECT_LE(again.queue->entriesDecoded(), 1);
    const QList<printing::PrinterQueuedJob> listed = entries(again);
    ASSERT_EQ(listed.size(), 401);
    EXPECT_EQ(listed.first().id, waiting.printJobId);
    EXPECT_EQ(listed.last().status, printing::PrinterQueuedJobStatus::sent);
}

// A restarted device finds the printed tickets of the last two days in its box as it left them,
// their lines marked: the window's first answer projects again only what still needs it (no
// read of each ticket's order, no comparison of each entry).
TEST_F(PrintQueueHistoryTest, ARestartedQueueProjectsOnlyTheJobsStillToActOn)
{
    keepPrintedJobs(400, 1, 0);
    const QueueDevice first = makeQueueDevice();
    // The kept tickets' tables, so that each printed ticket's lines are reconciled once.
    for (int n = 0; n < 30; ++n) {
        orders::RoomTableState table;
        table.id = QStringLiteral("table_%1").arg(n);
        table.isOpen = true;
        runTask(first.orders->saveTable(table, QStringLiteral("open_table")));
    }
    runTask(first.queue->ensureStarted());
    const auto reconciled = [&first] {
        const QStringList keys = first.box()->keys();
        return std::count_if(keys.cbegin(), keys.cend(), [](const QString &key) {
            return key.startsWith(printing::PrinterJobQueueService::reconciledPrefix);
        });
    };
    ASSERT_TRUE(advanceUntil([&] { return entries(first).size() == 400 && reconciled() == 400; },
                             std::chrono::milliseconds(5000)));
    runTask(first.queue->dispose());

    // Meanwhile: one ticket's record changed in the store, one left sent and unconfirmed in the
    // box, one hidden from the list with its entry still there, and one new ticket waiting.
    const QString changed = QStringLiteral("kept-000010");
    const QString unconfirmed = QStringLiteral("kept-000020");
    const QString hidden = QStringLiteral("kept-000030");
    const JobsDevice peer = makeDevice(QStringLiteral("peer"));
    PrintJob record = *runTask(peer.coordinator->getJob(changed));
    record.payload.insert(QStringLiteral("successMessage"), QStringLiteral("Ticket renvoye."));
    record.updatedAt = now();
    docdb::Map stored = peer.store->canonicalMap(record);
    stored.insert(QStringLiteral("updatedAtServer"), record.updatedAt);
    runTask(peer.documents->set(peer.store->jobPath(changed), stored));
    const QString written = printing::toLocalIsoText(now());
    runTask(first.box()->write({{printing::PrinterJobQueueService::sentUnconfirmedPrefix + unconfirmed, written},
                                {printing::PrinterJobQueueService::hiddenSentPrefix + hidden, written}},
                               {}, kvstore::Persistence::durable));
    const PrintJob waiting = waitingJob(QStringLiteral("waiting-after-restart"));

    const QueueDevice again = restartQueueDevice(first.dataDir->path());
    runTask(again.queue->ensureStarted());
    // The window's first answer heard and acted on: the waiting ticket first, the hidden one gone.
    const auto settled = [&] {
        const QList<printing::PrinterQueuedJob> now = entries(again);
        return now.size() == 400 && now.first().id == waiting.printJobId
               && std::none_of(now.cbegin(), now.cend(), [&hidden](const auto &e) { return e.id == hidden; });
    };
    ASSERT_TRUE(advanceUntil(settled, std::chrono::milliseconds(5000))) << entries(again).size();
    // The four above, the waiting one perhaps a few times as it changes; not the 396 others.
    EXPECT_LE(again.queue->jobsProjected(), 12);
    const QList<printing::PrinterQueuedJob> listed = entries(again);
    const auto entry = [&listed](const QString &id) {
        const auto found = std::find_if(listed.cbegin(), listed.cend(), [&id](const auto &e) { return e.id == id; });
        return found == listed.cend() ? std::nullopt : std::optional<printing::PrinterQueuedJob>(*found);
    };
    ASSERT_TRUE(entry(changed));
    EXPECT_EQ(entry(changed)->lastMessage, QStringLiteral("Ticket renvoye."));
    EXPECT_FALSE(entry(hidden));
    ASSERT_TRUE(entry(unconfirmed));
    EXPECT_FALSE(again.box()->containsKey(printing::PrinterJobQueueService::sentUnconfirmedPrefix + unconfirmed));
    EXPECT_FALSE(again.queue->isOnPaperUnrecorded(unconfirmed));
}

TEST_F(PrintQueueHistoryTest, AnEntryWhoseTicketPrintedWhileTheDeviceWasAwayNoLongerWaits)
{
    LocalPrinterListener kitchen(LocalPrinterListener::Behaviour::refuse);
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    const auto first = runTask(device.queue->enqueueAndSend(historyTicket(2), PrinterRole::cuisine, QStringLiteral("ok")));
    ASSERT_FALSE(first.success);
    const QString id = entries(device).first().id;
    runTask(device.queue->dispose());

    // Printed by a peer five days ago, while this device was off for a week.
    m_clock->advance(std::chrono::hours(24 * 7));
    const JobsDevice peer = makeDevice(QStringLiteral("peer"));
    PrintJob printed = *runTask(peer.coordinator->getJob(id));
    printed.status = PrintJobStatus::printed;
    printed.updatedAt = printing::Instant{now().micros - 5 * 24 * kHistoryHour};
    printed.printedAt = printed.updatedAt;
    docdb::Map stored = peer.store->canonicalMap(printed);
    stored.insert(QStringLiteral("updatedAtServer"), printed.updatedAt);
    runTask(peer.documents->set(peer.store->jobPath(id), stored));

    const QueueDevice again = restartQueueDevice(device.dataDir->path());
    runTask(again.queue->ensureStarted());
    settle();
    for (const printing::PrinterQueuedJob &entry : entries(again))
        EXPECT_NE(entry.id, id) << "still listed as " << entry.status.storageKey().toStdString();
}

TEST_F(PrintQueueHistoryTest, AQueueRunningForDaysHoldsOnlyTheLastDaysAndHearsNewTickets)
{
    keepPrintedJobs(500, 2, 0);
    const JobsDevice device = makeDevice(QStringLiteral("a"));
    QStringList heard;
    auto registration = device.store->watchChangedJobs().listen([&heard](const QList<PrintJob> &jobs) {
        for (const PrintJob &job : jobs)
            heard.append(job.printJobId);
    });
    ASSERT_TRUE(waitUntil([&heard] { return heard.size() == 500; }));

    // Four days of service later, the window has moved past the kept tickets.
    m_clock->advance(std::chrono::hours(96));
    // Heard in the old listen, which then starts again from it.
    waitingJob(QStringLiteral("after-four-days"));
    ASSERT_TRUE(waitUntil([&heard] { return heard.contains(QStringLiteral("after-four-days")); }));
    device.counted->reset();
    waitingJob(QStringLiteral("and-one-more"));
    ASSERT_TRUE(waitUntil([&heard] { return heard.contains(QStringLiteral("and-one-more")); }));
    EXPECT_LE(device.counted->largestHeld, 2);
    // Answered again by the new listen, passed on once.
    EXPECT_EQ(heard.count(QStringLiteral("after-four-days")), 1);
}

// A year of tickets kept in the file: "Envoyer" still reaches the printer, through the order
// print service's look for other tickets carrying the lines and the queue.
TEST_F(PrintQueueHistoryTest, PrintingWorksWithAHundredThousandJobsKept)
{
    QElapsedTimer writing;
    writing.start();
    keepPrintedJobs(100000);
    qInfo() << "100000 jobs written in" << writing.elapsed() << "ms";
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    sendDishesToTheKitchen(device, tableOfKitchenDishes(3), kitchen);
    EXPECT_LE(device.jobs.counted->largestAnswer, 1);
    EXPECT_LE(device.jobs.counted->largestHeld, 1);
}

} // namespace
} // namespace printingtest
