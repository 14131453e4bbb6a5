/*
 * Runs ticket actions against a real print queue whose printers are local listeners, so the tests
 * can check both the message shown and the bytes that arrive. The constructor wires one device:
 * its orders, guard, queue and print service go into services, and its document store goes into
 * the page's container. A test seeds a closed table, calls an action, and reads messages and the
 * listener. Call collectMessages() before the action, since messages shown earlier are lost.
 * Failed jobs, retries and the cash drawer follow the same pattern.
 */
#include "features/workspace/application/ticket_actions.h"
#include "features/workspace/domain/ticket_print_jobs.h"

#include "support/controller_fixture.h"
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "core/session/session_providers.h"
#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/domain/printer_settings.h"

#include <QSignalSpy>

using namespace printingtest;
using namespace workspace;
using testsupport::runTask;
using workspacetest::closedTable;

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One device of the shared database: its print queue to local listeners, its order
// controller, and an orders page over them.
class TicketActionsPrintTest : public PrintQueueFixture {
protected:
    TicketActionsPrintTest() : device(makeQueueDevice())
    {
        configureNetworkPrinter(device, printing::PrinterRole::caisse, caissePrinter);
        // The guard passes each question to the device's order repository with only an action and
        // an id, so it isn't given the table held by the test.
        auto guard = std::make_shared<orders::SensitiveActionGuardService>(
            [repository = device.orders](orders::RoomOrdersSensitiveAction action, QString id) {
                return repository->evaluateSensitiveActionGuard(action, std::move(id));
            });
        orderController = orders::RoomOrderController::create(
            device.orders, guard, [] { return restaurant::RestaurantProfile::defaults(); }, m_clock, m_clock);
        workspacetest::givePageSources(container, device.boxes, m_clock);
        // The page and the queue device share one document store. The overrides are set before the
        // page is built from the container.
        container.overrideWithValue(core::documentStoreProvider,
                                    std::shared_ptr<docdb::DocumentStore>(device.jobs.documents));
        container.overrideWithValue(core::activeRestaurantScopeProvider, kRestaurantId);
        page = std::make_unique<OrdersPageController>(container, OrdersPageController::Options{});
        page->start();
        services.orders = orderController;
        services.guard = guard;
        services.queue = device.queue;
        // Runs the read to its end, because this callback has to return the job list itself and
        // not a task.
        services.queuedJobs = [queue = device.queue] { return runTask(queue->readJobs()); };
        services.print = std::make_shared<printing::RoomPrintService>(printing::RoomPrintService::Collaborators{
            .queue = device.queue,
            .settings = device.settings,
            .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
            .includeConstituents = [] { return false; },
            .clock = m_clock,
            .printActions = nullptr,
        });
    }

    ~TicketActionsPrintTest() override { orderController->dispose(); }

    orders::RoomTableState seedClosedTable()
    {
        orders::RoomTableState table = closedTable(QStringLiteral("table_print"), 4, 12.5,
                                                   QDateTime::fromMSecsSinceEpoch(m_clock->nowMicros() / 1000));
        // Only the cash printer is named for this line. The bar test depends on that to find
        // nothing to print.
        table.lines.first().printerRoles = {QStringLiteral("caisse")};
        // The table is both stored and returned because the actions take the object while the
        // guard is asked by id. A test that changes one must change the other to match.
        runTask(device.jobs.documents->set(
            QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurantId, table.id), table.toMap()));
        return table;
    }

    void collectMessages()
    {
        QObject::connect(page.get(), &OrdersPageController::messageShown,
                         [this](const QString &message) { messages.append(message); });
    }

    // Declared before device, so it is destroyed after it and the listener outlasts the queue that
    // sends to it.
    LocalPrinterListener caissePrinter;
    QueueDevice device;
    std::shared_ptr<orders::RoomOrderController> orderController;
    // Declared before page, which is built on it, so the page is destroyed first.
    state::ProviderContainer container;
    std::unique_ptr<OrdersPageController> page;
    TicketActionServices services;
    QStringList messages;
};

TEST_F(TicketActionsPrintTest, NotePrintsOnceGuardsASecondTapAndPointsToTheDuplicate)
{
    collectMessages();
    const orders::RoomTableState table = seedClosedTable();
    const TicketActions actions(*page, services);
    // The first print is started but not yet finished, and the in-flight mark is already set at
    // this point. The second call therefore ends with a message of its own. The mark is cleared
    // only once the first task has run through.
    auto first = actions.printCashTicket(table);
    EXPECT_TRUE(page->prints().isCashPrintInFlight(table.id));
    runTask(actions.printCashTicket(table));
    EXPECT_EQ(messages, QStringList{"Impression de note deja en cours."});
    runTask(std::move(first));
    EXPECT_FALSE(page->prints().isCashPrintInFlight(table.id));
    EXPECT_EQ(messages.last(), QStringLiteral("Note imprimee."));
    ASSERT_TRUE(caissePrinter.waitForPayloads(1));
    EXPECT_TRUE(caissePrinter.receivedPayloads().first().contains("NOTE"));

    // A finished note still blocks a plain reprint, now with a message pointing to the duplicate.
    // Passing true asks for that duplicate and sends a second payload.
    runTask(actions.printCashTicket(table));
    EXPECT_EQ(messages.last(), QStringLiteral("Ticket deja imprime. Utilisez \"Duplicata note\"."));
    runTask(actions.printCashTicket(table, true));
    EXPECT_EQ(messages.last(), QStringLiteral("Duplicata note imprime."));
    ASSERT_TRUE(caissePrinter.waitForPayloads(2));
}

TEST_F(TicketActionsPrintTest, NoteOfASessionStillOpenIsRefusedByTheGuard)
{
    collectMessages();
    orders::RoomTableState table = seedClosedTable();
    table.isClosed = false;
    table.isOpen = true;
    table.closedAt.reset();
    // The stored session is reopened as well as the local copy, since the guard would otherwise be
    // asked about a closed one.
    runTask(device.jobs.documents->set(
        QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurantId, table.id), table.toMap()));
    runTask(TicketActions(*page, services).printCashTicket(table));
    EXPECT_EQ(messages, QStringList{"Cloturez la commande avant le ticket final."});
    EXPECT_FALSE(page->prints().isCashPrintInFlight(table.id));
    // Zero connections proves nothing while a send could still be on its way, so the count is read
    // after settling.
    settle();
    EXPECT_EQ(caissePrinter.connectionCount(), 0);
}

TEST_F(TicketActionsPrintTest, ProductionWithoutLinesAndRetriesOfFailedJobs)
{
    collectMessages();
    LocalPrinterListener barPrinter;
    // With a bar printer configured, the refusal can only come from the ticket having no line for
    // the bar.
    configureNetworkPrinter(device, printing::PrinterRole::bar, barPrinter);
    const orders::RoomTableState table = seedClosedTable();
    const TicketActions actions(*page, services);
    runTask(actions.printProductionTicket(table, printing::PrinterRole::bar));
    EXPECT_EQ(messages.last(), QStringLiteral("Aucune ligne a imprimer pour Imprimante Bar."));
    runTask(actions.retryFailedPrints(table));
    EXPECT_EQ(messages.last(), QStringLiteral("Aucun echec d'impression a relancer pour ce ticket."));
    runTask(actions.retryFailedPrintsForMode(table, printing::RoomTicketPreviewMode::cuisine));
    EXPECT_EQ(messages.last(), QStringLiteral("Aucun echec cuisine a relancer pour ce ticket."));
}

TEST_F(TicketActionsPrintTest, RetriesCountWhatCameOutAndWhatStillFails)
{
    collectMessages();
    LocalPrinterListener barDown(LocalPrinterListener::Behaviour::refuse);
    LocalPrinterListener kitchenDown(LocalPrinterListener::Behaviour::refuse);
    configureNetworkPrinter(device, printing::PrinterRole::bar, barDown);
    configureNetworkPrinter(device, printing::PrinterRole::cuisine, kitchenDown);
    const orders::RoomTableState table = seedClosedTable();
    for (const printing::PrinterRole role : {printing::PrinterRole::bar, printing::PrinterRole::cuisine}) {
        printing::PrintRequestOptions options;
        // Ties the job to this table, so that a retry asked for the table finds it.
        options.tableId = table.id;
        const auto result = runTask(device.queue->enqueueAndSend(QByteArray("BON\n"), role, QStringLiteral("Envoye."), options));
        ASSERT_FALSE(result.success);
    }
    ASSERT_EQ(workspace::failedJobCount(services.queuedJobs()), 2);

    // The bar printer is back; the kitchen one is still down.
    LocalPrinterListener barUp;
    // The same role now points to a listener that accepts, and the queued job follows the new
    // setting. Of the two failed jobs the bar one gets through and the kitchen one is refused
    // again, giving 1 and 1.
    configureNetworkPrinter(device, printing::PrinterRole::bar, barUp);
    const TicketActions actions(*page, services);
    runTask(actions.retryFailedPrints(table));
    EXPECT_EQ(messages.last(), QStringLiteral("1 relancee(s), 1 encore en echec."));
    ASSERT_TRUE(barUp.waitForPayloads(1));
    EXPECT_EQ(barUp.receivedPayloads().first(), QByteArray("BON\n"));

    // Retrying by mode touches only that printer's jobs: the kitchen still has its one failure,
    // while the bar has none left after the retry above.
    runTask(actions.retryFailedPrintsForMode(table, printing::RoomTicketPreviewMode::cuisine));
    EXPECT_EQ(messages.last(), QStringLiteral("0 relancee(s), 1 encore en echec."));
    runTask(actions.retryFailedPrintsForMode(table, printing::RoomTicketPreviewMode::bar));
    EXPECT_EQ(messages.last(), QStringLiteral("Aucun echec bar a relancer pour ce ticket."));
}

TEST_F(TicketActionsPrintTest, DrawerKickBytesGoToTheListenerAndTheMessageIsShown)
{
    collectMessages();
    LocalPrinterListener drawer;
    // The settings are replaced after the page has started, so opening the drawer must use the new
    // ones. The kick text is hex with spaces and reaches the listener as five raw bytes.
    container.overrideWithValue(payment::cashRegisterSettingsStreamProvider,
                                payment::CashRegisterSettings::defaults().copyWith(
                                    {.cashDrawerEnabled = true, .cashDrawerIp = drawer.ip(),
                                     .cashDrawerPort = drawer.port(), .cashDrawerKickHex = "1B 70 00 19 FA"}));
    runTask(page->prints().openCashDrawer());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Tiroir caisse ouvert (127.0.0.1:%1).").arg(drawer.port())});
    ASSERT_TRUE(drawer.waitForPayloads(1));
    EXPECT_EQ(drawer.receivedPayloads().first(), QByteArray::fromHex("1B700019FA"));
}

} // namespace
