/*
 * Runs the production service against a working queue, order controller and print service, with
 * local listeners in place of the printers. Orders are saved in the repository, reach the
 * controller, and are sent either at once or for a later time. Printed tickets mark their lines
 * through the controller, and changes to an order go through applyChange so that scheduled tickets
 * can follow. Much of this arrives asynchronously, so the tests wait for a state before they check
 * it, and they move time on with step().
 */
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/printing/application/order_production_service.h"
#include "features/restaurant/domain/restaurant_profile.h"
#include "support/run_task.h"

using orders::RoomLineSendStatus;
using orders::RoomOrderLine;
using orders::RoomTableState;
using printing::OrderProductionService;
using printing::PrinterQueuedJob;
using printing::PrinterQueuedJobStatus;
using printing::PrinterRole;
using testsupport::runTask;

namespace printingtest {
namespace {

// The role decides which listener receives the ticket; the rest is filler that keeps dishes
// distinct by id.
RoomOrderLine dish(const QString &id, const QString &role)
{
    RoomOrderLine line;
    line.id = id;
    line.itemId = id.toLower();
    line.name = QStringLiteral("Plat ") + id;
    line.quantity = 1;
    line.unitPrice = 12;
    line.printerRoles = {role};
    return line;
}

// The production rules over one device as the program assembles it: its queue, the room
// print service marking lines through the order controller, real printers on local ports.
// No screen takes part.
class OrderProductionTest : public PrintQueueFixture {
protected:
    const QString kTable = QStringLiteral("T1");
    // Listens on a local port, so the connection count shows whether a ticket really left the
    // queue.
    LocalPrinterListener m_kitchen;
    LocalPrinterListener m_bar;
    QueueDevice m_device = makeQueueDevice();
    std::shared_ptr<orders::RoomOrderController> m_controller;
    // Held by shared pointer so that the watch callback and the service's queuedJobs callback work
    // on the same list without reaching into the fixture.
    std::shared_ptr<QList<PrinterQueuedJob>> m_queued = std::make_shared<QList<PrinterQueuedJob>>();
    docdb::ListenerRegistration m_watching;
    std::shared_ptr<OrderProductionService> m_service;
    // Counts how often applyChange asked for confirmation; the tests compare it to tell a silent
    // change from a confirmed one.
    int m_confirmations = 0;

    void SetUp() override
    {
        configureNetworkPrinter(m_device, PrinterRole::cuisine, m_kitchen);
        configureNetworkPrinter(m_device, PrinterRole::bar, m_bar);
        auto guard = std::make_shared<orders::SensitiveActionGuardService>(
            [repository = m_device.orders](orders::RoomOrdersSensitiveAction action, QString id) {
                return repository->evaluateSensitiveActionGuard(action, std::move(id));
            });
        m_controller = orders::RoomOrderController::create(
            m_device.orders, guard, [] { return restaurant::RestaurantProfile::defaults(); }, m_clock, m_clock);
        // The print service gets actions built on the same controller the tests read, which is how
        // a finished ticket ends up changing the lines' send status.
        const auto print = std::make_shared<printing::RoomPrintService>(printing::RoomPrintService::Collaborators{
            .queue = m_device.queue,
            .settings = m_device.settings,
            .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
            .includeConstituents = [] { return false; },
            .clock = m_clock,
            .printActions = std::make_shared<orders::RoomOrderPrintActions>(m_controller),
            .coordinator = m_device.jobs.coordinator,
        });
        const auto port = printing::makeOrderPrintPort(print, m_device.queue);
        // The service sees the queue through this copy, so a new or cancelled job counts only once
        // the watch has delivered it. That delay is why the tests poll scheduled().
        m_watching = m_device.queue->watchJobs().listen([queued = m_queued](const QList<PrinterQueuedJob> &jobs) {
            *queued = jobs;
        });
        m_service = std::make_shared<OrderProductionService>(OrderProductionService::Collaborators{
            .printer = [port] { return port; },
            .controller = [controller = m_controller] { return controller; },
            .queuedJobs = [queued = m_queued](const QString &tableId) {
                // The watch delivers jobs for the whole device, so they are narrowed to the table
                // asked for.
                QList<PrinterQueuedJob> mine;
                for (const auto &job : *queued)
                    if (job.tableId == tableId)
                        mine.append(job);
                return mine;
            },
            .sharedJobs = [] { return QList<printing::PrintJob>{}; },
            .now = [clock = m_clock] { return printing::Instant{clock->nowMicros()}; },
        });
    }
    void TearDown() override
    {
        // Stops the watch and the controller while the queue and repository they depend on still
        // exist.
        m_watching.remove();
        m_controller->dispose();
    }

    // Saves straight to the repository, then waits until the controller shows as many lines.
    // Without the wait, a test could send or change a table the controller does not know yet. Pass
    // at least one line, since an unknown table also counts zero lines and would end the wait at
    // once.
    RoomTableState seed(const QList<RoomOrderLine> &lines)
    {
        RoomTableState state;
        state.id = kTable;
        state.displayNumber = state.dailyNumber = 4;
        state.isOpen = true;
        state.lines = lines;
        runTask(m_device.orders->saveTable(state, QStringLiteral("open_table")));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a state.
        EXPECT_TRUE(waitUntil([&] { return shown().lines.size() == lines.size(); }));
        return shown();
    }
    // The controller's view of the table; an empty state while the table is unknown lets callers
    // poll without a special case.
    RoomTableState shown() const
    {
        for (const auto &table : m_controller->tables())
            if (table.id == kTable)
                return table;
        return {};
    }
    // Reads the repository, not the controller, so it shows what has really been saved.
    RoomTableState stored() { return runTask(m_device.orders->readTable(kTable)).value_or(RoomTableState{}); }
    QList<PrinterQueuedJob> scheduled() const { return m_service->scheduledTickets(kTable); }
    // Adds a dish the way a caller of the service would, wrapped in applyChange. In these tests,
    // regenerate decides what happens to a scheduled ticket: true replaces it, false withdraws it.
    OrderProductionService::ChangeOutcome addDish(const RoomOrderLine &line, bool regenerate)
    {
        const orders::RoomOrderController::Change adding = [line](const RoomTableState &state) {
            auto lines = state.lines;
            lines.append(line);
            return state.copyWith({.lines = lines});
        };
        // Captures by reference, which holds because runTask completes the task before this
        // function returns and its locals go away.
        OrderProductionService::Change change = [&]() -> QCoro::Task<void> {
            co_await m_controller->mutateTable(kTable, QStringLiteral("add_line"), adding);
        };
        // Agrees each time, so a test that must see no question checks the counter and not the
        // outcome.
        OrderProductionService::Confirm confirm = [this](bool) -> QCoro::Task<bool> {
            ++m_confirmations;
            co_return true;
        };
        return runTask(m_service->applyChange(kTable, change, regenerate, confirm));
    }
};

// A ticket scheduled for later follows each change of its order, whoever makes the change:
// laid out again with the new dish for the same time, then withdrawn when the order is to
// be cancelled; nothing reaches the kitchen.
TEST_F(OrderProductionTest, AChangeReplacesOrCancelsTheScheduledTicketsWithoutAnyScreen)
{
    const RoomTableState session = seed({dish(QStringLiteral("D1"), QStringLiteral("cuisine"))});
    // Instants count microseconds, so an hour is 3600 times the microseconds in a second.
    const printing::Instant inAnHour{now().micros + 3600 * printing::kMicrosPerSecond};
    runTask(m_service->sendRole(session, PrinterRole::cuisine, inAnHour));
    ASSERT_TRUE(waitUntil([&] { return scheduled().size() == 1; }));
    // Remembered because there is one scheduled ticket both before and after the change; the id is
    // what tells them apart.
    const QString first = scheduled().front().id;

    const auto replaced = addDish(dish(QStringLiteral("D2"), QStringLiteral("cuisine")), true);
    EXPECT_TRUE(replaced.ran);
    EXPECT_EQ(m_confirmations, 1);
    EXPECT_TRUE(replaced.message.startsWith(QStringLiteral("Impression programmee mise a jour.")))
        << replaced.message.toStdString();
    // Waiting for the size alone would succeed at once on the old ticket.
    ASSERT_TRUE(waitUntil([&] { return scheduled().size() == 1 && scheduled().front().id != first; }));
    // The new ticket keeps the time first chosen; it is not counted again from the moment of the
    // change.
    EXPECT_EQ(scheduled().front().scheduledAt, inAnHour);
    EXPECT_EQ(scheduled().front().sourceLineIds, (QStringList{QStringLiteral("D1"), QStringLiteral("D2")}));
    // Lines on a scheduled ticket already count as sent, although nothing has been printed yet.
    for (const auto &line : stored().lines)
        EXPECT_EQ(line.sendStatus, RoomLineSendStatus::sentAll) << line.id.toStdString();

    const auto withdrawn = addDish(dish(QStringLiteral("D3"), QStringLiteral("cuisine")), false);
    EXPECT_TRUE(withdrawn.ran);
    EXPECT_EQ(m_confirmations, 2);
    ASSERT_TRUE(waitUntil([&] { return scheduled().isEmpty(); }));
    // One minute past the planned hour, so a ticket left in the queue would now be due and would
    // connect to the kitchen listener.
    step(std::chrono::minutes(61));
    settle();
    EXPECT_EQ(m_kitchen.connectionCount(), 0);

    // Nothing scheduled any more: the next change runs without a question.
    EXPECT_TRUE(addDish(dish(QStringLiteral("D4"), QStringLiteral("cuisine")), true).ran);
    // Still 2 after the fourth dish: with no ticket scheduled, the change ran without asking.
    EXPECT_EQ(m_confirmations, 2);
}

// Each printed ticket moves its lines to sent in one write of the session, made by the
// room print service: the send itself writes nothing more.
TEST_F(OrderProductionTest, EachPrintedTicketMarksItsLinesInOneWrite)
{
    // Three lines for two printers: the two kitchen dishes share a ticket, which separates a write
    // per ticket from a write per line.
    const RoomTableState session = seed({dish(QStringLiteral("B1"), QStringLiteral("bar")),
                                         dish(QStringLiteral("K1"), QStringLiteral("cuisine")),
                                         dish(QStringLiteral("K2"), QStringLiteral("cuisine"))});
    const qint64 before = stored().revision;
    const QString message = runTask(m_service->sendAll(session, std::nullopt));
    // One sentence for each printer, the bar before the kitchen.
    EXPECT_EQ(message, QStringLiteral("Impression envoyee vers Imprimante Bar. Impression envoyee vers Imprimante Cuisine."));
    ASSERT_TRUE(m_bar.waitForPayloads(1));
    ASSERT_TRUE(m_kitchen.waitForPayloads(1));
    // A payload can arrive before its lines are marked, so the remaining work must finish before
    // the revision is read.
    settle();
    const RoomTableState after = stored();
    // Two tickets give two writes. A write per line would add three, and an extra write by the
    // send itself would show up here as well.
    EXPECT_EQ(after.revision, before + 2);
    for (const auto &line : after.lines)
        EXPECT_NE(line.sendStatus, RoomLineSendStatus::pending) << line.id.toStdString();

}

} // namespace
} // namespace printingtest
