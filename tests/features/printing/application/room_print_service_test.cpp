/*
 * Drives the room print service from order lines to the bytes a local listener receives, and back
 * to the send status stored on the table. Tests save a table, point a printer role at a listener,
 * print, then compare the result, the queued jobs, the payloads and the line statuses. Time comes
 * from a fake clock shared through the fixture, so retries and time-outs happen when a test
 * advances it. Several tests use two devices working on the same jobs and tables, to show that a
 * dish reaches paper once whichever device sends it.
 */
#include "tests/features/printing/jobs_support/print_queue_fixture.h"
#include "tests/features/printing/support/escpos_decoder.h"

#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/domain/room_order_line_corrections.h"
#include "features/printing/application/room_print_service.h"
#include "features/restaurant/domain/restaurant_profile.h"
#include "support/run_task.h"

#include <QTest>

using orders::RoomLineSendStatus;
using orders::RoomOrderLine;
using orders::RoomOrderLineType;
using orders::RoomTableState;
using printing::PrinterRole;
using printing::PrintJob;
using printing::PrintJobStatus;
using printing::RoomPrintService;
using testsupport::runTask;

namespace printingtest {
namespace {

// Builds a line of quantity 1 at 14, with the item id taken from the lower-cased name: "Sole"
// gives "sole". The send status is left at its default, which the tests below rely on being
// pending.
RoomOrderLine dish(const QString &id, const QString &name, QStringList roles,
                   RoomOrderLineType type = RoomOrderLineType::product)
{
    RoomOrderLine line;
    line.id = id;
    line.itemId = name.toLower();
    line.categoryId = QStringLiteral("plats");
    line.categoryName = QStringLiteral("Plats");
    line.name = name;
    line.quantity = 1;
    line.unitPrice = 14;
    line.printerRoles = std::move(roles);
    line.lineType = type;
    return line;
}

// An open table with the fixed id T1, which statusOf() reads back; a test that needs another table
// changes the id on the result.
RoomTableState tableWith(const QList<RoomOrderLine> &lines)
{
    RoomTableState state;
    state.id = QStringLiteral("T1");
    state.displayNumber = 4;
    state.dailyNumber = 4;
    state.isOpen = true;
    state.lines = lines;
    return state;
}

// Lets a test look at the world while the batch is still running: out stays empty until
// printAllPending() has returned. The arguments are taken by value so that they live in the
// coroutine across its suspension, while out must outlive the task.
QCoro::Task<void> printAllInto(std::shared_ptr<RoomPrintService> service, QList<RoomOrderLine> lines,
                               RoomTableState session, std::optional<printing::RoomPrintBatchResult> *out)
{
    *out = co_await service->printAllPending(lines, std::nullopt, session);
}

// Shared helpers for the tests below. They read tables and jobs back from the store instead of
// trusting the objects a test already holds, since printing does not change those copies.
class RoomPrintServiceTest : public PrintQueueFixture {
protected:
    std::shared_ptr<RoomPrintService> printService(const QueueDevice &device,
                                                   std::function<restaurant::RestaurantProfile()> profile = nullptr)
    {
        return makeRoomPrintService(device, m_clock, std::move(profile));
    }
    // Stores the table as well as returning it, because a line can be marked sent only on a table
    // that the repository knows.
    RoomTableState saved(const QueueDevice &device, const QList<RoomOrderLine> &lines)
    {
        const RoomTableState state = tableWith(lines);
        runTask(device.orders->saveTable(state, QStringLiteral("open_table")));
        return state;
    }
    // Reads T1 afresh at each call, so it can be polled. The table must have been saved before.
    RoomLineSendStatus statusOf(const QueueDevice &device, const QString &lineId)
    {
        const auto table = runTask(device.orders->readTable(QStringLiteral("T1")));
        for (const RoomOrderLine &line : table->lines) {
            if (line.id == lineId)
                return line.sendStatus;
        }
        // A missing line fails the test by itself; the pending returned after it only satisfies
        // the return type.
        ADD_FAILURE() << "no line " << lineId.toStdString();
        return RoomLineSendStatus::pending;
    }
    QList<PrintJob> jobs(const QueueDevice &device) { return runTask(device.jobs.coordinator->readJobs()); }
};

TEST_F(RoomPrintServiceTest, AStoppedNetworkPrintConfirmsOnlyTheLinesOfItsTicket)
{
    LocalPrinterListener unreachable(LocalPrinterListener::Behaviour::refuse);
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, unreachable);
    // The cancellation and the two dishes make two tickets, the cancellation first. Its failure
    // stops the run, so the dishes are never queued.
    const QList<RoomOrderLine> lines{
        dish(QStringLiteral("C1"), QStringLiteral("Steak"), {QStringLiteral("cuisine")}, RoomOrderLineType::productCancellation),
        dish(QStringLiteral("D1"), QStringLiteral("Sole"), {QStringLiteral("cuisine")}),
        dish(QStringLiteral("D2"), QStringLiteral("Sole"), {QStringLiteral("cuisine")}),
    };
    const RoomTableState session = saved(device, lines);

    const printing::RoomPrintRoleResult result =
        runTask(printService(device)->printKitchenOrBar(lines, PrinterRole::cuisine, session));
    EXPECT_FALSE(result.success);
    // A failed print reports no line as sent, even though its ticket stays queued for a retry.
    EXPECT_TRUE(result.sentLineIds.isEmpty());
    const QList<PrintJob> queued = jobs(device);
    ASSERT_EQ(queued.size(), 1);
    // The job names C1 alone. Were D1 and D2 listed too, the retry would mark them sent without
    // their ever having been on paper.
    EXPECT_EQ(queued.first().payload.value(QStringLiteral("sourceLineIds")), docdb::Value(docdb::Array{QStringLiteral("C1")}));

    // The printer comes back: the cancellation prints, the new dishes stay to be sent.
    LocalPrinterListener kitchen;
    // Saving the role again moves it to the new listener's port, and the waiting job follows: its
    // retry goes to the printer configured at that moment.
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    ASSERT_TRUE(advanceUntil([&] { return statusOf(device, QStringLiteral("C1")) == RoomLineSendStatus::sentAll; },
                             std::chrono::milliseconds(5000)));
    EXPECT_EQ(statusOf(device, QStringLiteral("D1")), RoomLineSendStatus::pending);
    EXPECT_EQ(statusOf(device, QStringLiteral("D2")), RoomLineSendStatus::pending);
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);

    // Sent again, the dishes print as one merged ticket naming both lines.
    const printing::RoomPrintRoleResult again = runTask(printService(device)->printKitchenOrBar(lines, PrinterRole::cuisine, session));
    EXPECT_TRUE(again.success) << again.message.toStdString();
    // The local list was never updated, so C1 is passed in again. Its id is expected in the result
    // beside the two dishes.
    EXPECT_EQ(again.sentLineIds, (QStringList{QStringLiteral("C1"), QStringLiteral("D1"), QStringLiteral("D2")}));
    ASSERT_TRUE(kitchen.waitForPayloads(2));
    // Waits on D2 because it is the second line of the merged ticket: marking just the first one
    // would leave it pending.
    EXPECT_TRUE(advanceUntil([&] { return statusOf(device, QStringLiteral("D2")) == RoomLineSendStatus::sentAll; },
                             std::chrono::milliseconds(1000)));
}

// A table merged into T2 while its kitchen ticket waits for a printer that refuses: the
// dish must reach the kitchen once, whichever ticket prints first.
class MergedWhileWaitingTest : public RoomPrintServiceTest {
protected:
    // The members are initialised after the base fixture is built, so makeQueueDevice() can be
    // used here. Each test gets a new object and so a new device and a new waiting ticket.
    const QueueDevice device = makeQueueDevice();
    const QList<RoomOrderLine> lines{dish(QStringLiteral("D1"), QStringLiteral("Sole"), {QStringLiteral("cuisine")})};
    RoomTableState destination;
    LocalPrinterListener unreachable{LocalPrinterListener::Behaviour::refuse};

    // Leaves one failed job made for T1, with its dish now on T2. A fatal failure here keeps the
    // test body from running on a half-built merge.
    void SetUp() override
    {
        configureNetworkPrinter(device, PrinterRole::cuisine, unreachable);
        const RoomTableState source = saved(device, lines);
        ASSERT_FALSE(runTask(printService(device)->printKitchenOrBar(lines, PrinterRole::cuisine, source)).success);
        // T2 takes the line with its id unchanged. That shared D1 is what ties the waiting ticket
        // to the dish on its new table.
        destination = tableWith(lines);
        destination.id = QStringLiteral("T2");
        destination.displayNumber = destination.dailyNumber = 7;
        runTask(device.orders->saveTable(destination, QStringLiteral("merge_table_destination")));
        // T1 ends closed and without lines, so there is nothing left on it to mark;
        // mergedIntoTableId names the table that took the dish.
        RoomTableState emptied = source.copyWith({.lines = QList<RoomOrderLine>{}, .isOpen = false});
        emptied.mergedIntoTableId = destination.id;
        runTask(device.orders->saveTable(emptied, QStringLiteral("merge_table_source")));
    }
    // Advances the fake clock by up to six seconds until the job has the status. It looks at the
    // first job alone, so it suits tests where the waiting ticket is the one job in the store.
    bool waitingTicketReaches(PrintJobStatus status)
    {
        return advanceUntil(
            [&] {
                const QList<PrintJob> all = jobs(device);
                return !all.isEmpty() && all.first().status == status;
            },
            std::chrono::milliseconds(6000));
    }
    // The waiting ticket as an earlier program stored it: no line ids at the top level.
    void storeAsEarlierProgram(const QString &jobId)
    {
        const QString path = device.jobs.store->jobPath(jobId);
        // Read from the server source, so the edit starts from the stored document and not from a
        // cached copy.
        docdb::Map data = runTask(device.jobs.documents->getDocument(path, docdb::Source::Server)).data;
        // The removal must find the field. Otherwise the document would already have the older
        // shape, and the test would prove nothing about the difference.
        ASSERT_TRUE(data.remove(printing::kPrintJobLineIdsField));
        runTask(device.jobs.documents->set(path, data));
    }
    // Gives pending when the table or its line is absent, so a caller polling for sentAll keeps
    // waiting instead of dereferencing nothing.
    RoomLineSendStatus statusOnDestination()
    {
        const auto table = runTask(device.orders->readTable(destination.id));
        return table && !table->lines.isEmpty() ? table->lines.first().sendStatus : RoomLineSendStatus::pending;
    }
};

TEST_F(MergedWhileWaitingTest, TheWaitingTicketPrintingFirstMarksTheDishSentOnTheTableItJoined)
{
    LocalPrinterListener kitchen;
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // The job was made for T1, yet the mark is awaited on T2: the retry has to find the dish where
    // it now is.
    ASSERT_TRUE(advanceUntil([&] { return statusOnDestination() == RoomLineSendStatus::sentAll; },
                             std::chrono::milliseconds(6000)));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

TEST_F(MergedWhileWaitingTest, ADishSentAgainFromTheTableItJoinedIsNotPrintedAgainByTheWaitingTicket)
{
    advance(std::chrono::milliseconds(100));
    LocalPrinterListener kitchen;
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // Prints from T2 while the T1 ticket is still waiting. The printer works by now, so either
    // ticket could go out.
    EXPECT_TRUE(runTask(printService(device)->printKitchenOrBar(lines, PrinterRole::cuisine, destination)).success);
    ASSERT_TRUE(kitchen.waitForPayloads(1));
    // Six seconds is the span the other tests allow for the waiting ticket to retry, so a second
    // copy would show up within it.
    advance(std::chrono::milliseconds(6000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
    const QList<PrintJob> all = jobs(device);
    // Counting exactly one cancelled job also shows that the new ticket's own job was not
    // withdrawn with the old one.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const PrintJob &job) { return job.status == PrintJobStatus::cancelled; }), 1)
        << "the waiting ticket is cancelled, not left to retry";
}

// "Envoyer" on the table it joined, from another device, while the waiting ticket is due:
// the waiting ticket is withdrawn in the store before the new one prints, so no device can
// still claim it.
TEST_F(MergedWhileWaitingTest, SendingFromTheTableItJoinedWithdrawsTheWaitingTicketFirst)
{
    // A second device on the same store: it did not create the waiting job, so it has to find it
    // there.
    const QueueDevice other = makeQueueDevice();
    LocalPrinterListener kitchen;
    configureNetworkPrinter(other, PrinterRole::cuisine, kitchen);
    // Taken before the second send, while the waiting ticket is still the only job and first()
    // cannot mean another.
    const QString waitingId = jobs(device).first().printJobId;

    const printing::RoomPrintRoleResult sent =
        runTask(printService(other)->printKitchenOrBar(lines, PrinterRole::cuisine, destination));
    EXPECT_TRUE(sent.success) << sent.message.toStdString();
    const auto waiting = runTask(device.jobs.coordinator->getJob(waitingId));
    // A withdrawn job stays in the store with its final status; it is not deleted, so other
    // devices can see why it must not print.
    ASSERT_TRUE(waiting.has_value());
    EXPECT_EQ(waiting->status, PrintJobStatus::cancelled);
    // Even an explicit retry on the device that created the ticket is refused once the store says
    // cancelled.
    EXPECT_FALSE(runTask(device.queue->retryJob(waitingId)).success);
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

// The waiting ticket prints on one device; "Envoyer" on the table it joined comes from
// another device before the dish is marked there.
TEST_F(MergedWhileWaitingTest, ADishTheWaitingTicketPrintedIsNotPrintedAgainBeforeItIsMarked)
{
    const QueueDevice other = makeQueueDevice();
    LocalPrinterListener kitchen;
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // Stops as soon as the job is recorded as printed, without waiting for the mark on T2, so that
    // the send below falls into that gap.
    ASSERT_TRUE(waitingTicketReaches(PrintJobStatus::printed));

    const printing::RoomPrintRoleResult again =
        runTask(printService(other)->printKitchenOrBar(lines, PrinterRole::cuisine, destination));
    EXPECT_TRUE(again.success) << again.message.toStdString();
    // D1 counts as sent although this call put nothing on paper: the printed job already covers
    // it.
    EXPECT_EQ(again.sentLineIds, QStringList{QStringLiteral("D1")});
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
    // No second job was even created, so there is nothing left that could print later.
    EXPECT_EQ(jobs(device).size(), 1);
}

TEST_F(MergedWhileWaitingTest, ADishTheWaitingTicketIsPrintingIsNotSentAgainMeanwhile)
{
    const QueueDevice other = makeQueueDevice();
    // The connection never completes, which holds the job in the claimed state for as long as the
    // clock is not advanced.
    LocalPrinterListener kitchen(LocalPrinterListener::Behaviour::neverComplete);
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    ASSERT_TRUE(waitingTicketReaches(PrintJobStatus::claimed));

    const printing::RoomPrintRoleResult again =
        runTask(printService(other)->printKitchenOrBar(lines, PrinterRole::cuisine, destination));
    // While the outcome is open, neither answer would be right: success could lose the dish if the
    // first ticket fails, and a new ticket could print it twice. The send is refused with its own
    // code and no line is reported as sent.
    EXPECT_FALSE(again.success);
    EXPECT_EQ(again.code, QStringLiteral("printer_lines_being_printed"));
    EXPECT_TRUE(again.sentLineIds.isEmpty());
    EXPECT_EQ(jobs(device).size(), 1);
}

// The waiting ticket printed here while the store could not record it, and its claim lapsed
// meanwhile: sent again from the table it joined, the dish is known to be on paper.
TEST_F(MergedWhileWaitingTest, ADishThisDevicePrintedButCouldNotRecordIsNotPrintedAgain)
{
    LocalPrinterListener kitchen;
    // Set before the working printer is configured, so the refusal is already in place when the
    // ticket prints.
    refusePrintedRecords(device, jobs(device).first().printJobId);
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // Watches the paper and not the job, since the job cannot reach printed while its record is
    // refused.
    ASSERT_TRUE(advanceUntil([&] { return kitchen.receivedPayloads().size() == 1; }, std::chrono::milliseconds(6000)));
    // Carries the clock past the end of the claim. From the store alone the job would now look
    // free to take, and only the device's own knowledge says it was printed.
    m_clock->advance(std::chrono::seconds(50));
    settle();

    const printing::RoomPrintRoleResult again =
        runTask(printService(device)->printKitchenOrBar(lines, PrinterRole::cuisine, destination));
    EXPECT_TRUE(again.success) << again.message.toStdString();
    EXPECT_EQ(again.sentLineIds, QStringList{QStringLiteral("D1")});
    // Cancelling would record as withdrawn a ticket that the kitchen already holds.
    EXPECT_NE(jobs(device).first().status, PrintJobStatus::cancelled);
    // An empty condition lifts the refusal. The job must then reach printed by recording the
    // earlier print, with the payload count still at one.
    device.jobs.documents->failCommitsWhen({});
    EXPECT_TRUE(waitingTicketReaches(PrintJobStatus::printed));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
    EXPECT_EQ(jobs(device).size(), 1);
}

// Tickets stored before jobs named their lines at the top level are found all the same.
TEST_F(MergedWhileWaitingTest, AWaitingTicketStoredByAnEarlierProgramIsStillWithdrawn)
{
    const QueueDevice other = makeQueueDevice();
    LocalPrinterListener kitchen;
    configureNetworkPrinter(other, PrinterRole::cuisine, kitchen);
    const QString waitingId = jobs(device).first().printJobId;
    // Rewritten after its id is read and before the other device sends, so that the send meets the
    // older shape.
    storeAsEarlierProgram(waitingId);

    const printing::RoomPrintRoleResult sent =
        runTask(printService(other)->printKitchenOrBar(lines, PrinterRole::cuisine, destination));
    EXPECT_TRUE(sent.success) << sent.message.toStdString();
    // The line ids are gone from the top level but remain in the payload, so the ticket can still
    // be matched to D1.
    EXPECT_EQ(runTask(device.jobs.coordinator->getJob(waitingId))->status, PrintJobStatus::cancelled);
    advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
}

TEST_F(RoomPrintServiceTest, ResendingLaterIsTheSameJobEvenWithAWrappedDateLine)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // The extra large scale on the context lines makes the date line wrap, so the time of printing
    // is spread over more than one line of the ticket.
    const printing::PrinterTicketLayoutConfig layout =
        printing::PrinterTicketLayoutConfig::defaultsFor(PrinterRole::cuisine)
            .copyWithComponent(printing::TicketLayoutComponent::contextInfo, printing::TicketTextScale::xlarge);
    runTask(device.settings->saveRoleLayout(layout, PrinterRole::cuisine));
    const QList<RoomOrderLine> lines{dish(QStringLiteral("D1"), QStringLiteral("Sole"), {QStringLiteral("cuisine")})};
    const RoomTableState session = saved(device, lines);

    EXPECT_TRUE(runTask(printService(device)->printKitchenOrBar(lines, PrinterRole::cuisine, session)).success);
    ASSERT_TRUE(kitchen.waitForPayloads(1));
    // Seven minutes change the printed time, and so the ticket's text. A job identity that
    // included that time would give a second ticket here.
    m_clock->advance(std::chrono::minutes(7));
    settle();
    const printing::RoomPrintRoleResult again =
        runTask(printService(device)->printKitchenOrBar(lines, PrinterRole::cuisine, session));
    EXPECT_TRUE(again.success);
    // Sending the same content again is a success with its own message: the caller learns that the
    // ticket is out, and no job or payload is added.
    EXPECT_EQ(again.message, QStringLiteral("Ticket deja imprime."));
    settle();
    EXPECT_EQ(kitchen.receivedPayloads().size(), 1);
    EXPECT_EQ(jobs(device).size(), 1);
}

TEST_F(RoomPrintServiceTest, ASentDishPendingAgainAfterAnIngredientChangePrintsAgain)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    QList<RoomOrderLine> lines{dish(QStringLiteral("D1"), QStringLiteral("Sole"), {QStringLiteral("cuisine")})};
    const RoomTableState session = saved(device, lines);
    ASSERT_TRUE(runTask(printService(device)->printKitchenOrBar(lines, PrinterRole::cuisine, session)).success);
    ASSERT_TRUE(kitchen.waitForPayloads(1));

    // Printing marked the stored line but not this local copy, so the copy is brought to the same
    // state before the correction.
    lines.first().sendStatus = RoomLineSendStatus::sentAll;
    const orders::RoomIngredientAdjustment withoutButter{
        .removed = {.categoryId = QStringLiteral("ingredients"), .itemId = QStringLiteral("beurre"), .name = QStringLiteral("Beurre")}};
    const QList<RoomOrderLine> changed =
        orders::RoomOrderLineCorrections::adjustIngredientsOnLine(lines, QStringLiteral("D1"), {withoutButter}, 1);
    // These two checks fix the case under test: same line id, pending again. A job recognised by
    // its line id alone would be taken for the one already printed.
    ASSERT_EQ(changed.first().id, QStringLiteral("D1"));
    ASSERT_EQ(changed.first().sendStatus, RoomLineSendStatus::pending);
    // The session is given the changed lines as well, so the table and the list passed beside it
    // agree.
    const printing::RoomPrintRoleResult again = runTask(
        printService(device)->printKitchenOrBar(changed, PrinterRole::cuisine, session.copyWith({.lines = changed})));
    EXPECT_TRUE(again.success) << again.message.toStdString();
    EXPECT_TRUE(kitchen.waitForPayloads(2));
}

TEST_F(RoomPrintServiceTest, ADeadKitchenPrinterNeverHoldsUpTheBar)
{
    LocalPrinterListener kitchen(LocalPrinterListener::Behaviour::neverComplete);
    LocalPrinterListener bar;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    configureNetworkPrinter(device, PrinterRole::bar, bar);
    const QList<RoomOrderLine> lines{dish(QStringLiteral("B1"), QStringLiteral("Biere"), {QStringLiteral("bar")}),
                                     dish(QStringLiteral("K1"), QStringLiteral("Sole"), {QStringLiteral("cuisine")})};
    const RoomTableState session = saved(device, lines);
    runTask(device.queue->ensureStarted());

    std::optional<printing::RoomPrintBatchResult> batch;
    // The task is started but not awaited, and batch receives its result later. The variable does
    // not hide the printing namespace below, because a name before :: is looked up among
    // namespaces and types only.
    auto printing = printAllInto(printService(device), lines, session, &batch);

    // The fake clock stands still: the kitchen's connect time-out cannot fire meanwhile.
    ASSERT_TRUE(bar.waitForPayloads(1));
    // The bar's paper is out while the batch is still open, which shows the two roles are not sent
    // one after the other.
    EXPECT_FALSE(batch.has_value());

    // Moving the clock now lets the kitchen's connection attempt run out, and that ends the batch.
    ASSERT_TRUE(advanceUntil([&] { return batch.has_value(); }, std::chrono::milliseconds(6000)));
    ASSERT_EQ(batch->results.size(), 2);
    // The results come with the bar first, and the joined message below follows the same order,
    // separated by one space.
    EXPECT_EQ(batch->results[0].role, PrinterRole::bar);
    EXPECT_TRUE(batch->results[0].success);
    EXPECT_EQ(batch->results[1].role, PrinterRole::cuisine);
    EXPECT_FALSE(batch->results[1].success);
    EXPECT_EQ(batch->results[1].code, QStringLiteral("socket_exception"));
    EXPECT_EQ(batch->message, batch->results[0].message + QLatin1Char(' ') + batch->results[1].message);
    const auto entries = runTask(device.queue->readJobs());
    // The failed kitchen ticket is kept in the queue, so the failure of one role loses nothing.
    EXPECT_TRUE(std::any_of(entries.cbegin(), entries.cend(), [](const printing::PrinterQueuedJob &entry) {
        return entry.role == PrinterRole::cuisine && entry.status == printing::PrinterQueuedJobStatus::failed;
    }));
}

TEST_F(RoomPrintServiceTest, AnEmbeddedPrinterGetsOneMergedJobANetworkPrinterOneJobPerTicket)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureEmbeddedPrinter(device, PrinterRole::bar, QStringLiteral("host-B"));
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // Every line goes to both roles, so any difference in the number of jobs comes from the kind
    // of printer and not from the lines.
    const QList<RoomOrderLine> lines{
        dish(QStringLiteral("C1"), QStringLiteral("Mojito"), {QStringLiteral("bar"), QStringLiteral("cuisine")},
             RoomOrderLineType::productCancellation),
        dish(QStringLiteral("D1"), QStringLiteral("Sole"), {QStringLiteral("bar"), QStringLiteral("cuisine")}),
        dish(QStringLiteral("D2"), QStringLiteral("Tarte"), {QStringLiteral("bar"), QStringLiteral("cuisine")}),
    };
    const RoomTableState session = saved(device, lines);
    const auto service = printService(device);

    const printing::RoomPrintRoleResult bar = runTask(service->printKitchenOrBar(lines, PrinterRole::bar, session));
    // The bar's printer belongs to host-B, so this device only leaves a job for it; the code tells
    // this apart from a ticket printed here.
    EXPECT_EQ(bar.code, QStringLiteral("printer_job_delegated"));
    const QList<PrintJob> barJobs = jobs(device);
    ASSERT_EQ(barJobs.size(), 1);
    // A delegated job carries the ticket as a document in its payload, so its content can be
    // checked without a printer.
    const printing::PrintableTicketDocument merged =
        printing::PrintableTicketDocument::fromMap(barJobs.first().payload.value(QStringLiteral("document")).toMap());
    QStringList texts;
    for (const printing::PrintableTicketLine &line : merged.lines)
        texts.append(line.text);
    // The rule between the tickets fills the paper's width.
    const auto rule = std::find_if(texts.cbegin(), texts.cend(), [](const QString &text) {
        // The length test matters beyond the width: an empty text has as many equals signs as
        // characters, zero, and would otherwise pass for a rule.
        return text.size() >= 30 && text.count(QLatin1Char('=')) == text.size();
    });
    ASSERT_NE(rule, texts.cend());
    EXPECT_LT(texts.indexOf(QStringLiteral("ANNULATION")), int(rule - texts.cbegin()));
    // One merged job has to name the lines of both tickets, or the dishes would stay unmarked
    // after it prints.
    EXPECT_EQ(barJobs.first().payload.value(QStringLiteral("sourceLineIds")),
              docdb::Value(docdb::Array{QStringLiteral("C1"), QStringLiteral("D1"), QStringLiteral("D2")}));

    const printing::RoomPrintRoleResult kitchenResult =
        runTask(service->printKitchenOrBar(lines, PrinterRole::cuisine, session));
    EXPECT_TRUE(kitchenResult.success) << kitchenResult.message.toStdString();
    EXPECT_EQ(kitchenResult.message, QStringLiteral("Impression envoyee vers Imprimante Cuisine."));
    ASSERT_TRUE(kitchen.waitForPayloads(2));
    // One merged job for the bar plus two for the kitchen, the cancellation and the dishes, makes
    // three.
    EXPECT_EQ(jobs(device).size(), 3);
}

TEST_F(RoomPrintServiceTest, ADuplicateNoteAndEverySuiteClaimAreNewJobs)
{
    LocalPrinterListener till;
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::caisse, till);
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // A suite claim needs a starter already sent and a following dish already sent, so both lines
    // are set to sentAll by hand.
    RoomOrderLine starter = dish(QStringLiteral("E1"), QStringLiteral("Salade"), {QStringLiteral("cuisine")});
    starter.course = orders::RoomLineCourse::entree;
    starter.sendStatus = RoomLineSendStatus::sentAll;
    RoomOrderLine main = dish(QStringLiteral("S1"), QStringLiteral("Sole"), {QStringLiteral("cuisine")});
    main.sendStatus = RoomLineSendStatus::sentAll;
    const RoomTableState session = saved(device, {starter, main});
    const auto service = printService(device);

    EXPECT_EQ(runTask(service->printCashReceipt(session)), QStringLiteral("Note imprimee."));
    // An unchanged note asked for again is recognised as the same job, so it adds no paper.
    EXPECT_EQ(runTask(service->printCashReceipt(session)), QStringLiteral("Ticket deja imprime."));
    // The fake clock does not move by itself. A single microsecond is enough for the duplicate to
    // count as a new request.
    m_clock->advance(std::chrono::microseconds(1));
    EXPECT_EQ(runTask(service->printCashReceipt(session, true)), QStringLiteral("Duplicata note imprime."));
    // Three calls, two payloads: the note and its duplicate.
    ASSERT_TRUE(till.waitForPayloads(2));

    EXPECT_EQ(runTask(service->printSuiteClaim(session)).message, QStringLiteral("Reclamation suite envoyee en cuisine."));
    // The claim has the same content both times, so the moved clock is what sets the second one
    // apart.
    m_clock->advance(std::chrono::microseconds(1));
    EXPECT_TRUE(runTask(service->printSuiteClaim(session)).success);
    ASSERT_TRUE(kitchen.waitForPayloads(2));
    // Two jobs for the till and two for the kitchen; the repeated note added none.
    EXPECT_EQ(jobs(device).size(), 4);
}

// The note, its preview and the bar tickets are headed with the restaurant (its name, then its
// address and phone as the owner typed them), not with the product's name.
TEST_F(RoomPrintServiceTest, PaperIsHeadedWithTheRestaurant)
{
    LocalPrinterListener till;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::caisse, till);
    restaurant::RestaurantProfile profile;
    profile.name = QStringLiteral("Chez Léa");
    profile.tradeName = QString();
    profile.addressLine1 = QStringLiteral("12 rue des Halles");
    profile.postalCode = QStringLiteral("69002");
    profile.city = QStringLiteral("Lyon");
    profile.phone = QStringLiteral("04 78 00 00 00");
    const auto service = printService(device, [profile] { return profile; });
    const RoomTableState session = saved(device, {dish(QStringLiteral("B1"), QStringLiteral("Biere"), {QStringLiteral("bar")})});

    // The printed form is in capitals without accents, so "Chez Léa" becomes "CHEZ LEA". Postal
    // code and city share a line, and the phone gets a prefix.
    const QStringList heading{"CHEZ LEA", "12 RUE DES HALLES", "69002 LYON", "TEL : 04 78 00 00 00"};
    // The first four lines of each preview are compared as a whole, so both the order and the
    // absence of anything above the name are checked.
    for (const auto mode : {printing::RoomTicketPreviewMode::caisse, printing::RoomTicketPreviewMode::bar}) {
        QStringList texts;
        for (const auto &line : service->buildPreview(mode, session, true).lines.mid(0, 4))
            texts << line.text;
        EXPECT_EQ(texts, heading);
    }
    EXPECT_EQ(runTask(service->printCashReceipt(session)), QStringLiteral("Note imprimee."));
    ASSERT_TRUE(till.waitForPayloads(1));
    EXPECT_TRUE(till.receivedPayloads().first().contains("CHEZ LEA"));
    EXPECT_TRUE(till.receivedPayloads().first().contains("TEL : 04 78 00 00 00"));
    EXPECT_FALSE(till.receivedPayloads().first().contains("ORVANEL"));
}

// The printed texts of a ticket as the printer reads them from its bytes.
static QStringList printedTexts(const QByteArray &payload)
{
    // A decoding error fails the test but does not stop it, so the texts read so far still appear
    // in later messages.
    const EscPosDecoding decoding = decodeEscPos(payload);
    EXPECT_FALSE(decoding.error.has_value()) << decoding.error.value_or(QString()).toStdString();
    QStringList texts;
    // Keeps the text commands and strips their wrapping: TEXT, a space and a quote are 6
    // characters and the closing quote is 1. For TEXT "ABC", 10 characters long, mid(6, 3) gives
    // ABC.
    for (const QString &command : decoding.commands)
        if (command.startsWith(QStringLiteral("TEXT \"")))
            texts << command.mid(6, command.size() - 7);
    return texts;
}

// Table 6: the coca given. Table 5: 10 % off the coca only. A whole-ticket 10 % beside them.
// The note read back from the till's bytes, on both papers: the VAT is of what is paid, and the
// discount line keeps its amount whole and its rate readable as a rate.
TEST_F(RoomPrintServiceTest, TheNoteOfADiscountedTableReadsBackRight)
{
    // Prices include VAT, and the two rates differ so that a discount put on the wrong one shows.
    // Coca 3.50 at 20 % and steak 18.50 at 10 % make 22.00 before any discount.
    RoomOrderLine coca = dish(QStringLiteral("C1"), QStringLiteral("Coca"), {QStringLiteral("bar")});
    coca.unitPrice = 3.50;
    coca.vatOnSite = 20;
    RoomOrderLine steak = dish(QStringLiteral("S1"), QStringLiteral("Steak frites"), {QStringLiteral("cuisine")});
    steak.unitPrice = 18.50;
    steak.vatOnSite = 10;
    struct Case {
        const char *name;
        printing::PrinterPaperWidth paper;
        double discount;
        QString label;
        // The part of the discount that belongs to given articles, by VAT rate. Left empty, the
        // discount is spread over the whole ticket.
        QList<orders::ArticleDiscount> onArticles;
        QStringList expected;
        // A fragment that no printed text may contain, while the expected entries are complete
        // texts.
        QString unexpected;
    };
    // The steak's VAT is 18.50 x 10/110 = 1.68 as long as it is not discounted. The coca given
    // away leaves nothing at 20 %, so no such line; at 3.15 its VAT is 3.15 x 20/120 = 0.525,
    // printed 0.53. With 10 % off everything the steak costs 16.65 and its VAT is 1.51. The narrow
    // paper splits label, amount and total over several texts where the wide one can join them.
    const Case cases[] = {
        {"table 6, 58 mm", printing::PrinterPaperWidth::mm58, 3.50, QStringLiteral("Cadeau - Coca x1 - Client fidele"),
         {{.vatRate = 20, .amount = 3.50}},
         {"TVA 10   : 1.68 EUR", "CADEAU - COCA X1 - CLIENT FIDELE", "-3.50 EUR", "TOTAL", "18.50 EUR"}, "TVA 20"},
        {"table 5, 58 mm", printing::PrinterPaperWidth::mm58, 0.35, QStringLiteral("Remise articles 10.00% - Client fidele"),
         {{.vatRate = 20, .amount = 0.35}},
         {"TVA 10   : 1.68 EUR", "TVA 20   : 0.53 EUR", "REMISE ARTICLES 10 POUR CENT -", "CLIENT FIDELE", "-0.35 EUR",
          "TOTAL INITIAL : 22.00 EUR", "TOTAL", "21.65 EUR"},
         "10.00"},
        {"table 5, 80 mm", printing::PrinterPaperWidth::mm80, 0.35, QStringLiteral("Remise articles 10.00% - Client fidele"),
         {{.vatRate = 20, .amount = 0.35}},
         {"TVA 20   : 0.53 EUR", "REMISE ARTICLES 10 POUR CENT - CLIENT FIDELE", "-0.35 EUR", "TOTAL : 21.65 EUR"},
         "10.00"},
        {"the whole ticket, 80 mm: one line", printing::PrinterPaperWidth::mm80, 2.20, QStringLiteral("Remise 10.00% - Fidele"),
         {}, {"TVA 10   : 1.51 EUR", "TVA 20   : 0.53 EUR", "REMISE 10 POUR CENT - FIDELE : -2.20 EUR"}, "10.00"},
    };
    int printed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalPrinterListener till;
        const QueueDevice device = makeQueueDevice();
        printing::PrinterConfig config;
        // The configuration is written out here because the paper width changes from case to case.
        config.name = PrinterRole(PrinterRole::caisse).label();
        config.ip = QStringLiteral("127.0.0.1");
        config.port = quint16(till.port());
        config.enabled = true;
        config.paperWidth = c.paper;
        runTask(device.settings->saveRoleConfig(config, PrinterRole::caisse));
        RoomTableState session = tableWith({coca, steak});
        // The cases run as T1 to T4, so each note belongs to a table of its own and is not taken
        // for one already printed.
        session.id = QStringLiteral("T%1").arg(++printed);
        session.discountAmount = c.discount;
        session.discountLabel = c.label;
        session.articleDiscounts = c.onArticles;
        runTask(device.orders->saveTable(session, QStringLiteral("open_table")));

        EXPECT_EQ(runTask(printService(device)->printCashReceipt(session)), QStringLiteral("Note imprimee."));
        ASSERT_TRUE(till.waitForPayloads(1));
        // Checks go through the decoded bytes and not through a preview, so wrapping and character
        // conversion are covered too.
        const QStringList texts = printedTexts(till.receivedPayloads().first());
        // On a string list, contains() compares whole entries: a text that was cut or joined
        // differently does not match.
        for (const QString &line : c.expected)
            EXPECT_TRUE(texts.contains(line)) << line.toStdString() << " in\n" << texts.join('\n').toStdString();
        for (const QString &line : texts) {
            // Here contains() looks inside a single text, so the fragment is caught anywhere in a
            // line, such as a rate still written 10.00.
            EXPECT_FALSE(line.contains(c.unexpected)) << line.toStdString();
            // A line holding just the currency would mean that an amount was wrapped between its
            // number and EUR.
            EXPECT_NE(line.trimmed(), QStringLiteral("EUR"));
        }
    }
}

// Each call meets one missing condition and must answer with its own message, without leaving a
// job behind. The printer is configured halfway, so the order of the checks matters.
TEST_F(RoomPrintServiceTest, RefusesWithoutPrinterLinesOrStarter)
{
    const QueueDevice device = makeQueueDevice();
    const auto service = printService(device);
    const RoomOrderLine sole = dish(QStringLiteral("D1"), QStringLiteral("Sole"), {QStringLiteral("cuisine")});
    // Bread is routed to the till alone, which is not a production printer, so the batch has a
    // pending line but no role to send it to.
    const RoomOrderLine bread = dish(QStringLiteral("P1"), QStringLiteral("Pain"), {QStringLiteral("caisse")});
    const RoomTableState session = tableWith({sole});

    EXPECT_EQ(runTask(service->printKitchenOrBar({sole}, PrinterRole::cuisine, session)).message,
              QStringLiteral("Aucune imprimante configuree pour Imprimante Cuisine."));
    EXPECT_EQ(runTask(service->printCashReceipt(session)), QStringLiteral("Aucune imprimante caisse configuree."));
    // The sole is neither a starter nor sent, so there is no first course to follow.
    EXPECT_EQ(runTask(service->printSuiteClaim(session)).message,
              QStringLiteral("Aucune entree deja envoyee pour reclamer une suite."));
    EXPECT_EQ(runTask(service->printAllPending({}, std::nullopt, session)).message,
              QStringLiteral("Aucune ligne en attente a imprimer."));
    EXPECT_EQ(runTask(service->printAllPending({bread}, std::nullopt, session)).message,
              QStringLiteral("Aucune imprimante de production concernee."));
    EXPECT_EQ(runTask(service->replaceScheduledProductionPrints({}, session)).message,
              QStringLiteral("Aucune impression programmee a remplacer."));
    // A scheduled till note is no kitchen or bar ticket: the list is not empty, yet nothing in it
    // can be programmed again.
    printing::PrinterQueuedJob scheduledNote;
    scheduledNote.role = PrinterRole::caisse;
    scheduledNote.scheduledAt = now();
    EXPECT_EQ(runTask(service->replaceScheduledProductionPrints({scheduledNote}, session)).message,
              QStringLiteral("Plus aucune ligne de production a programmer."));

    // With a kitchen printer in place, a missing printer can no longer be the reason for the
    // refusal that follows.
    LocalPrinterListener kitchen;
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    EXPECT_EQ(runTask(service->printKitchenOrBar({}, PrinterRole::cuisine, session)).message,
              QStringLiteral("Aucune ligne a imprimer pour Imprimante Cuisine."));
    // A sent starter gets past the earlier refusal. The sole beside it is still pending, so it is
    // now the following dish that is missing.
    RoomOrderLine starter = sole;
    starter.id = QStringLiteral("E1");
    starter.course = orders::RoomLineCourse::entree;
    starter.sendStatus = RoomLineSendStatus::sentAll;
    EXPECT_EQ(runTask(service->printSuiteClaim(tableWith({starter, sole}))).message,
              QStringLiteral("Aucune suite deja envoyee a reclamer."));
    // Counted at the end, so it covers all the refusals above at once.
    EXPECT_EQ(jobs(device).size(), 0);
}

TEST_F(RoomPrintServiceTest, ScheduledTicketsMarkTheirLinesThroughTheOrderController)
{
    LocalPrinterListener kitchen;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    // The guard asks the same repository that the controller writes to; capturing the shared
    // pointer keeps it alive in the closure.
    auto guard = std::make_shared<orders::SensitiveActionGuardService>(
        [repository = device.orders](orders::RoomOrdersSensitiveAction action, QString id) {
            return repository->evaluateSensitiveActionGuard(action, std::move(id));
        });
    const auto controller = orders::RoomOrderController::create(
        device.orders, guard, [] { return restaurant::RestaurantProfile::defaults(); }, m_clock, m_clock);
    const QList<RoomOrderLine> lines{
        dish(QStringLiteral("C1"), QStringLiteral("Steak"), {QStringLiteral("cuisine")}, RoomOrderLineType::productCancellation),
        dish(QStringLiteral("D1"), QStringLiteral("Sole"), {QStringLiteral("cuisine")}),
    };
    RoomTableState session = saved(device, lines);
    // D9 is on the table but not in the list that gets printed. It is there to show that marking
    // touches the lines of the tickets and not the whole table.
    RoomOrderLine later = dish(QStringLiteral("D9"), QStringLiteral("Tarte"), {QStringLiteral("cuisine")});
    session.lines.append(later);
    runTask(device.orders->saveTable(session, QStringLiteral("add_line")));
    // The controller learns of saved tables through events. Printing before it shows all three
    // lines would have it mark an outdated table.
    ASSERT_TRUE(waitUntil([&] {
        const QList<RoomTableState> &shown = controller->tables();
        return std::any_of(shown.cbegin(), shown.cend(), [](const RoomTableState &t) { return t.lines.size() == 3; });
    }));

    // Assembled by hand and not with printService(), so that the marks go through the controller's
    // print actions.
    const auto service = std::make_shared<RoomPrintService>(RoomPrintService::Collaborators{
        .queue = device.queue,
        .settings = device.settings,
        .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
        .includeConstituents = [] { return false; },
        .clock = m_clock,
        .printActions = std::make_shared<orders::RoomOrderPrintActions>(controller),
    });
    // Instants count microseconds, so an hour is 3600 times the number in a second, added to the
    // fake clock's present.
    const printing::Instant inAnHour{now().micros + 3600 * printing::kMicrosPerSecond};
    const printing::RoomPrintRoleResult result =
        runTask(service->printKitchenOrBar(lines, PrinterRole::cuisine, session, inAnHour));
    EXPECT_EQ(result.code, QStringLiteral("printer_job_scheduled"));
    // Both tickets are scheduled: a scheduled ticket does not stop the others.
    EXPECT_EQ(jobs(device).size(), 2);
    // Lines are reported and marked as sent once their ticket is scheduled, not when it prints;
    // this keeps them from being sent a second time during the hour.
    EXPECT_EQ(result.sentLineIds, (QStringList{QStringLiteral("C1"), QStringLiteral("D1")}));
    EXPECT_EQ(statusOf(device, QStringLiteral("C1")), RoomLineSendStatus::sentAll);
    EXPECT_EQ(statusOf(device, QStringLiteral("D1")), RoomLineSendStatus::sentAll);
    EXPECT_EQ(statusOf(device, QStringLiteral("D9")), RoomLineSendStatus::pending);
    // The clock has not reached the scheduled time, so the printer must not even have been
    // contacted.
    EXPECT_EQ(kitchen.connectionCount(), 0);
    // Ends the controller while the device and its repository still exist.
    controller->dispose();
}

} // namespace
} // namespace printingtest
