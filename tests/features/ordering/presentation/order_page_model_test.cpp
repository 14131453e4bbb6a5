/*
 * Runs the order page and its dialogs against a real controller and store, with a recording
 * printer and scripted answers in place of a printer and a user. A typical test opens a table,
 * adds lines through the controller, attaches the page, queues the answers, runs one action and
 * then checks the stored session, the printer's records or the messages. The page follows the
 * store through events, so what it shows is awaited, while the stored session can be read once the
 * task has ended. Small derived fixtures prepare a grouped card or a line with supplements.
 */
#include "order_page_fixture.h"

#include "features/ordering/presentation/room_order_catalog_page_model.h"
#include "features/ordering/presentation/room_order_page_model.h"
#include "features/orders/application/payment_actions.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/data/manual_notes_repository.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/payment/application/payment_flow_entry.h"
#include "support/drain_events.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace orders;
using namespace ordering;

namespace {

class OrderPageTest : public orderstest::OrderPageFixture {
protected:
    // Held by pointer so that a test can destroy the page in the middle of a flow while the
    // container and the controller live on.
    std::unique_ptr<RoomOrderPageModel> page = std::make_unique<RoomOrderPageModel>();

    void attach(const QString &tableId)
    {
        page->setScope(&scope);
        page->setTableId(tableId);
        // ASSERT returns from this helper only: a table that is not found is reported, but the
        // calling test goes on.
        ASSERT_TRUE(page->found());
    }
    // The name doubles as the article id, so two calls with the same name describe the same
    // article and their lines can share a card.
    RoomOrderLine kitchenLine(const QString &name, QStringList roles = {QStringLiteral("cuisine")})
    {
        RoomOrderLine line;
        line.itemId = name;
        line.name = name;
        line.unitPrice = 9;
        line.printerRoles = roles;
        return line;
    }
    void addLine(const QString &tableId, const QString &name, QStringList roles = {QStringLiteral("cuisine")})
    {
        testsupport::runTask(RoomOrderCatalogActions(controller).addManualLine(kitchenLine(name, roles), tableId));
    }
    QStringList sectionTitles() const
    {
        QStringList titles;
        const auto *sections = page->sections();
        for (int row = 0; row < sections->rowCount(); ++row)
            titles << sections->index(row).data(OrderSectionsModel::TitleRole).toString();
        return titles;
    }
    QStringList namesIn(const QString &title) const
    {
        QStringList names;
        // The section is looked up by title because its row depends on which other sections are
        // shown. While it is absent the list is empty, which lets tests poll this until the page
        // has caught up.
        if (const auto row = sectionTitles().indexOf(title); row >= 0)
            for (const auto &line : page->sections()->linesOf(int(row))->rows())
                names << line.name;
        return names;
    }
    QStringList pendingIds(const QString &tableId)
    {
        QStringList ids;
        // Reads the stored session, not what the page shows, so it needs no wait for a redraw. The
        // session has to exist, as the result is used without a check.
        const auto state = stored(tableId);
        for (const auto &line : state->lines)
            if (line.sendStatus == RoomLineSendStatus::pending)
                ids << line.id;
        return ids;
    }
    printing::PrinterQueuedJob scheduledJob(const QString &tableId, qint64 inMinutes)
    {
        printing::PrinterQueuedJob job;
        job.id = "scheduled-1";
        job.tableId = tableId;
        job.role = catalog::PrinterRole::cuisine;
        // Instants count microseconds: 30 minutes ahead is 30 * 60'000'000 = 1'800'000'000 after
        // the clock's present time.
        job.scheduledAt = printing::Instant{m_clock->nowMicros() + inMinutes * 60'000'000};
        return job;
    }
};

} // namespace

// The main road: a table opened through the controller, articles added through the
// picker, sent, paid and closed to the cash register.
TEST_F(OrderPageTest, TakesTheOrderOfATableFromPickerToCashRegister)
{
    catalog::CatalogCategory pizzas;
    pizzas.name = "Pizzas";
    pizzas.printerRoles = {"cuisine"};
    pizzas = addCategory(pizzas);
    catalog::CatalogCategory sauces;
    sauces.name = "Sauces";
    sauces.isSupplementCategory = true;
    // The stored copy replaces the local one because the Calzone refers to this category by its id
    // further down.
    sauces = addCategory(sauces);
    addItem(sauces, article("Douce", 0.5));
    addItem(sauces, article("Piquante", 0.5));
    // No price is stored for this article, so the picker has to ask for one when it is added. That
    // is the last scripted answer.
    auto market = article("Plat du marche", std::nullopt);
    market.priceMode = catalog::CatalogPriceMode::random;
    market.printerRoles = {"cuisine"};
    addItem(pizzas, market);
    auto calzone = article("Calzone", 11.0);
    calzone.requiresMandatorySupplement = true;
    calzone.requiredSupplementCategoryId = sauces.id;
    calzone.printerRoles = {"cuisine"};
    addItem(pizzas, calzone);

    const QString tableId = openTableId();
    attach(tableId);
    EXPECT_EQ(page->sendMenu()->buttonText(), "Envoyer");
    EXPECT_FALSE(page->sendMenu()->sendActive());

    QSignalSpy pickerRequests(page->picker(), &OrderPickerDoor::requested);
    page->picker()->open();
    ASSERT_EQ(pickerRequests.count(), 1);
    const auto properties = pickerRequests.front().front().toMap();
    auto picker = std::make_unique<RoomOrderCatalogPageModel>();
    // The picker is set up only from what the page's request carries, so a wrong table id or
    // takeaway flag in it would show up here.
    picker->setTableId(properties.value("tableId").toString());
    picker->setTakeaway(properties.value("takeaway").toBool());
    picker->setScope(&scope);
    // Four articles are stored but two cards are awaited: the sauces are supplements and have no
    // card among them.
    ASSERT_TRUE(orderstest::waitUntil([&] { return picker->browsing()->cards()->rowCount() == 2; }));
    for (const auto &map : picker->browsing()->cards()->rows()) {
        picker->selection()->setEntryQuantity(map.value("ref").toString(), map.value("name") == "Calzone" ? 3 : 1);
    }
    // Listens on the picker's channel, not the page's. The third Calzone needs no count, since 3 -
    // 2 leaves a single one, so its sauce is followed directly by the price of the other article.
    orderstest::OverlayScript answers(picker->overlays());
    // Calzone first: a sauce for two, another for the third; then the typed price.
    answers.answer(0).answer(2).answer(1).answer("12,5");
    QSignalSpy pickerClosed(picker.get(), &RoomOrderCatalogPageModel::closeRequested);
    picker->selection()->submit();
    ASSERT_TRUE(orderstest::waitUntil([&] { return pickerClosed.count() == 1; }));
    picker.reset();
    page->picker()->closed();
    ASSERT_TRUE(orderstest::waitUntil([&] { return messages().contains("4 articles ajoutes."); }));
    ASSERT_TRUE(orderstest::waitUntil([&] { return page->sendMenu()->sendActive(); }));
    EXPECT_EQ(sectionTitles(), QStringList({"A envoyer"}));
    // The message counts articles, 3 + 1 = 4, while the badge counts lines: two Calzone with one
    // sauce, one Calzone with the other, and the market dish.
    EXPECT_EQ(page->sendMenu()->badgeCount(), 3);

    // Taken before sending, because afterwards these lines are no longer pending and the printed
    // ids would have nothing to be compared with.
    const QStringList pending = pendingIds(tableId);
    page->sendMenu()->send();
    ASSERT_TRUE(orderstest::waitUntil([&] { return sectionTitles() == QStringList({"Envoyees"}); }));
    ASSERT_EQ(printer->batchCalls.size(), 1);
    EXPECT_EQ(printer->batchCalls.front(), pending);
    // An empty schedule means that the batch went out without a print time.
    EXPECT_EQ(printer->batchSchedules.front(), std::nullopt);
    EXPECT_TRUE(pendingIds(tableId).isEmpty());
    EXPECT_EQ(page->sendMenu()->buttonText(), "Envoyer");

    EXPECT_FALSE(testsupport::runTask(PaymentActions(controller).markPaid(tableId, "cash", "Especes")).isEmpty());
    // Created before the action, since a spy records only what is emitted after it exists.
    QSignalSpy closed(page.get(), &RoomOrderPageModel::closeRequested);
    testsupport::runTask(page->sessionBar()->runCloseToCashRegister());
    EXPECT_TRUE(messages().contains("Table cloturee et deplacee vers Caisse."));
    EXPECT_EQ(closed.count(), 1);
}

// Lines added while the kitchen prints are not on its ticket: they stay to be sent.
// A change of one line redraws its own card; sending moves the cards to their section.
TEST_F(OrderPageTest, ALineChangeRedrawsItsOwnCard)
{
    const QString table = openTableId();
    for (const auto &name : {"Reine", "Margherita", "Calzone"})
        addLine(table, name);
    attach(table);
    ASSERT_TRUE(orderstest::waitUntil([&] { return namesIn("A envoyer").size() == 3; }));
    auto *sections = page->sections();
    QAbstractItemModelTester sectionsTester(sections, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // This pointer holds as long as the section stays. Once the lines are sent below, neither it
    // nor its spies are read again.
    OrderLinesModel *pending = sections->linesOf(0);
    QAbstractItemModelTester linesTester(pending, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Looked up by name, so the test does not depend on the order in which cards are shown.
    const int row = int(namesIn("A envoyer").indexOf("Margherita"));
    QSignalSpy changed(pending, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(pending, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(pending, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(pending, &QAbstractItemModel::modelReset);
    QSignalSpy sectionsReset(sections, &QAbstractItemModel::modelReset);

    testsupport::runTask(RoomOrderCatalogActions(controller).incrementLine(table, pending->rows()[row].id));
    ASSERT_TRUE(orderstest::waitUntil([&] { return pending->index(row).data(OrderLinesModel::QuantityRole).toLongLong() == 2; }));
    // More than one signal is accepted, provided that each stays on this row.
    ASSERT_FALSE(changed.isEmpty());
    for (const auto &signal : changed) {
        EXPECT_EQ(signal[0].toModelIndex().row(), row);
        EXPECT_EQ(signal[1].toModelIndex().row(), row);
    }
    // No count can be negative, so a sum of zero proves that all three are zero.
    EXPECT_EQ(inserted.size() + removed.size() + reset.size(), 0);

    testsupport::runTask(RoomOrderPrintActions(controller).markPendingAllAsSent(table, pendingIds(table)));
    ASSERT_TRUE(orderstest::waitUntil([&] { return sectionTitles() == QStringList({"Envoyees"}); }));
    EXPECT_EQ(namesIn("Envoyees").size(), 3);
    // The old section gives way to the new one through row signals, so a view keeps its state.
    EXPECT_EQ(sectionsReset.size(), 0);
}

// The order is printed from the ids taken when sending starts, and only those are marked as sent
// afterwards. A line that reaches the session in between must not be marked along with them.
TEST_F(OrderPageTest, LinesAddedOnAnotherDeviceDuringThePrintStayToBeSent)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    attach(tableId);
    auto deviceB = makeDevice("user-b");
    // A second controller over the same store plays the other device.
    auto controllerB = makeController(deviceB);
    const auto calzone = kitchenLine(QStringLiteral("Calzone"));
    printer->whilePrinting = [&]() -> QCoro::Task<void> {
        // A named local lives in the coroutine's frame, so it is still there when the addition
        // resumes after a wait.
        RoomOrderCatalogActions actions(controllerB);
        co_await actions.addManualLine(calzone, tableId);
    };
    testsupport::runTask(page->sendMenu()->runSend());
    ASSERT_TRUE(orderstest::waitUntil([&] { return namesIn("A envoyer") == QStringList({"Calzone"}); }));
    // Reine was on the ticket and moves on, while Calzone, added during the print, is the one line
    // still pending.
    EXPECT_EQ(namesIn("Envoyees"), QStringList({"Reine"}));
    EXPECT_EQ(pendingIds(tableId).size(), 1);
}

// One tap on "+": the session is read once, inside the transaction that may refuse the
// change, and the page draws once; the store's echo of the same revision moves nothing.
TEST_F(OrderPageTest, OneTapOnPlusReadsAndDecodesTheSessionOnceAndDrawsOnce)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    attach(tableId);
    ASSERT_TRUE(orderstest::waitUntil([&] { return namesIn("A envoyer") == QStringList({"Reine"}); }));
    // Lets everything set off by opening the page finish first, so that the counters and the spy
    // start from a quiet state.
    testsupport::drainEvents();
    const QString path = tablePath(tableId);
    // Plain reads and reads inside transactions are counted apart. Adding them means an extra read
    // of either sort would break the expected difference of 1.
    const int readsBefore = device.documents->readsUnder(path) + device.documents->transactionReads(path);
    const qint64 decodesBefore = device.store->sessionsDecoded();
    QSignalSpy drawn(page.get(), &RoomOrderPageModel::changed);

    testsupport::runTask(page->lines()->runIncrement(page->sections()->linesOf(0)->rows()[0].id));
    ASSERT_TRUE(orderstest::waitUntil([&] { return stored(tableId)->lines[0].quantity == 2; }));
    ASSERT_TRUE(orderstest::waitUntil([&] {
        return page->sections()->linesOf(0)->index(0).data(OrderLinesModel::QuantityRole).toLongLong() == 2;
    }));
    // The store's own notice of the change may still be queued. It has to be delivered before
    // counting, or a second read or redraw would go unseen.
    testsupport::drainEvents();
    EXPECT_EQ(device.documents->readsUnder(path) + device.documents->transactionReads(path) - readsBefore, 1);
    EXPECT_EQ(device.store->sessionsDecoded() - decodesBefore, 1);
    EXPECT_EQ(drawn.count(), 1);
}

// When another device closes the session, the page stays open, reports it as not found and falls
// back to a neutral title. It asks to be closed only when the closing is done on its own device,
// as the last test shows.
TEST_F(OrderPageTest, ASessionClosedOnAnotherDeviceIsNotFound)
{
    const QString tableId = openTableId();
    attach(tableId);
    auto deviceB = makeDevice("user-b");
    auto controllerB = makeController(deviceB);
    QSignalSpy closed(page.get(), &RoomOrderPageModel::closeRequested);
    EXPECT_FALSE(testsupport::runTask(SessionLifecycleActions(controllerB).closeTable(tableId)).isEmpty());
    ASSERT_TRUE(orderstest::waitUntil([&] { return !page->found(); }));
    EXPECT_EQ(page->header()->title(), "Commande");
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(OrderPageTest, RetriedJobMarksOnlyItsOwnLines)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    addLine(tableId, "Calzone");
    const QStringList ids = pendingIds(tableId);
    printing::PrinterQueuedJob withLines;
    withLines.id = "j1";
    withLines.tableId = tableId;
    withLines.status = printing::PrinterQueuedJobStatus::failed;
    // The first job names the line it was printing, the second names none. Both are retried, but
    // only the named line can be marked as sent, so the other one stays pending.
    withLines.sourceLineIds = {ids[0]};
    auto withoutLines = withLines;
    withoutLines.id = "j2";
    withoutLines.sourceLineIds = {};
    // Set before the page is attached, so its first reading of the queue already finds the failed
    // jobs.
    setQueuedJobs({withLines, withoutLines}, tableId);
    attach(tableId);
    EXPECT_EQ(page->sendMenu()->buttonText(), "Impression a retenter");
    EXPECT_EQ(page->sendMenu()->badgeCount(), 2);

    testsupport::runTask(page->sendMenu()->runEntry(OrderKinds::PrintMenuAction::RetryKitchen));
    EXPECT_EQ(printer->retried, QStringList({"j1", "j2"}));
    EXPECT_TRUE(messages().contains("2 impressions retentees avec succes."));
    EXPECT_EQ(pendingIds(tableId), QStringList({ids[1]}));
}

// The button that reads "Impression a retenter" retries, bar and kitchen alike, without
// asking when to print.
TEST_F(OrderPageTest, TheSendButtonRetriesTheFailedTicketsOfBothRoles)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    addLine(tableId, "Calzone");
    const QStringList ids = pendingIds(tableId);
    printing::PrinterQueuedJob bar;
    bar.id = "b1";
    bar.role = printing::PrinterRole::bar;
    bar.tableId = tableId;
    bar.status = printing::PrinterQueuedJobStatus::failed;
    bar.sourceLineIds = {ids[0]};
    auto kitchen = bar;
    kitchen.id = "k1";
    kitchen.role = printing::PrinterRole::cuisine;
    kitchen.sourceLineIds = {ids[1]};
    setQueuedJobs({bar, kitchen}, tableId);
    attach(tableId);
    EXPECT_EQ(page->sendMenu()->buttonText(), "Impression a retenter");
    EXPECT_EQ(page->sendMenu()->badgeCount(), 2);
    EXPECT_TRUE(page->sendMenu()->sendActive());

    // Holds no answer on purpose: it only records, so a question about the print time would show
    // up in its list.
    orderstest::OverlayScript answers(page->overlays());
    testsupport::runTask(page->sendMenu()->runSend());
    EXPECT_TRUE(answers.asked.isEmpty());
    // The bar ticket comes first, in the order of the queue, and one press covers both roles.
    EXPECT_EQ(printer->retried, QStringList({"b1", "k1"}));
    EXPECT_TRUE(messages().contains("2 impressions retentees avec succes."));
    // Retrying goes through the existing jobs. A recorded batch would mean that the lines had been
    // sent a second time as a new order.
    EXPECT_TRUE(printer->batchSchedules.empty()) << "nothing sent anew";
}

TEST_F(OrderPageTest, SendAsksWhenToPrintADistantTakeaway)
{
    const QString tableId = testsupport::runTask(controller->addTakeawayOrder()).state.id;
    // Forty minutes ahead is far enough for the page to ask when to print, where the table order
    // of the first test was sent without a print time.
    testsupport::runTask(SessionLifecycleActions(controller).setDeliveryAt(tableId, m_clock->now().addSecs(40 * 60)));
    addLine(tableId, "Reine");
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    // Chooses the second option by its index, the one that prints 15 minutes ahead.
    answers.answer(1);
    testsupport::runTask(page->sendMenu()->runSend());
    ASSERT_EQ(answers.asked, QStringList({"productionSchedule"}));
    const auto options = answers.askedProperties.front().value("options").toList();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[1].toMap().value("name"), "15 min avant");
    ASSERT_EQ(printer->batchSchedules.size(), 1);
    // Delivery in 40 minutes less the 15 chosen gives a print time 25 minutes from now. The
    // comparison is exact, so the fixture's clock must stand still during the test.
    EXPECT_EQ(printer->batchSchedules.front(),
              printing::Instant::fromDateTime(m_clock->now().addSecs(25 * 60)));
}

// A takeaway cancelled from a page that closed meanwhile still cancels its scheduled ticket.
TEST_F(OrderPageTest, GuardCancelsScheduledTicketsEvenWhenThePageClosedDuringTheChange)
{
    const QString tableId = testsupport::runTask(controller->addTakeawayOrder()).state.id;
    // The job must be in the queue before the guard runs, because the guard asks its question only
    // when something is scheduled.
    setQueuedJobs({scheduledJob(tableId, 30)}, tableId);
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    answers.answer(true);
    bool ran = false;
    // Not run to its end here: the task is kept in a variable while the wait below lets the event
    // loop carry it on.
    auto guarded = page->context().runWithScheduledPrintGuard(
        [&]() -> QCoro::Task<void> {
            // From here on nothing may go through the page. The guard has to finish with what it
            // holds itself, and the change works on the fixture's controller, which outlives the
            // page.
            page.reset();
            ran = true;
            SessionLifecycleActions lifecycle(controller);
            co_await lifecycle.cancelTakeawayOrder(tableId);
        },
        false);
    ASSERT_TRUE(orderstest::waitUntil([&] { return !printer->cancelled.isEmpty(); }));
    EXPECT_TRUE(ran);
    // The tickets are cancelled by table, so the record holds the table's id and not the job's.
    EXPECT_EQ(printer->cancelled, QStringList({tableId}));
}

TEST_F(OrderPageTest, GuardRebuildsScheduledTicketsAfterAChange)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    setQueuedJobs({scheduledJob(tableId, 30)}, tableId);
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    // Two answers for two runs of the guard: the first is refused, the second accepted.
    answers.answer(false).answer(true);
    // A refusal makes the guard return false, and the scheduled ticket is left as it was, without
    // a replacement.
    EXPECT_FALSE(testsupport::runTask(page->context().runWithScheduledPrintGuard([]() -> QCoro::Task<void> { co_return; })));
    EXPECT_TRUE(printer->replacements.isEmpty());
    const auto calzone = kitchenLine(QStringLiteral("Calzone"));
    EXPECT_TRUE(testsupport::runTask(page->context().runWithScheduledPrintGuard(
        [&]() -> QCoro::Task<void> {
            RoomOrderCatalogActions actions(controller);
            co_await actions.addManualLine(calzone, tableId);
        })));
    EXPECT_EQ(answers.askedProperties[0].value("text"),
              "Cette commande a deja une impression programmee. Si vous continuez, l ancien ticket programme sera "
              "remplace par un nouveau ticket avec les informations a jour.");
    ASSERT_EQ(printer->replacements.size(), 1);
    // The new ticket carries both lines, Reine from before and the Calzone added under the guard.
    // Neither is left pending, so they cannot be sent a second time.
    EXPECT_EQ(printer->replacements.front().size(), 2);
    EXPECT_TRUE(pendingIds(tableId).isEmpty());
}

// The same button leads to two places. A table with nothing on it is cancelled after a question,
// which closes the page. One that is in use is handed over to the payment flow.
TEST_F(OrderPageTest, EmptyTableIsCancelledFromTheEndOfOrder)
{
    const QString tableId = openTableId();
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    answers.answer(true);
    QSignalSpy closed(page.get(), &RoomOrderPageModel::closeRequested);
    testsupport::runTask(page->sessionBar()->runEndOfOrder());
    EXPECT_EQ(answers.askedProperties.front().value("title"), "Annuler la table");
    EXPECT_EQ(closed.count(), 1);

    const QString other = openTableId();
    // Covers alone are enough for the table to count as in use, even without a line.
    testsupport::runTask(controller->setCovers(other, 2));
    RoomOrderPageModel second;
    second.setScope(&scope);
    second.setTableId(other);
    // Read from the same container as the page, so the spy listens to the very object that the
    // page calls.
    const auto entry = container.read(payment::paymentFlowEntryProvider);
    QSignalSpy endActions(entry.get(), &payment::PaymentFlowEntry::endOrderActionsRequested);
    testsupport::runTask(second.sessionBar()->runEndOfOrder());
    ASSERT_EQ(endActions.count(), 1);
    EXPECT_EQ(endActions.first().at(0).toString(), other);
}

// A bar ticket already claimed for this table blocks another one for the same role. The refusal
// shows as a message and never reaches the printer. Once the job is gone from the list, the same
// entry sends the line.
TEST_F(OrderPageTest, RoleSendIsRefusedWhileItsTicketIsOnItsWay)
{
    const QString tableId = openTableId();
    addLine(tableId, "Biere", {"bar"});
    printing::PrintJob job;
    job.printJobId = "cloud-1";
    // Ties the job to this table by its id.
    job.orderId = tableId;
    job.type = "Ticket Bar";
    job.status = printing::PrintJobStatus::claimed;
    setCloudJobs({job});
    attach(tableId);
    EXPECT_EQ(page->sendMenu()->buttonText(), "En cours");
    testsupport::runTask(page->sendMenu()->runEntry(OrderKinds::PrintMenuAction::SendBar));
    EXPECT_TRUE(messages().contains("Ticket bar deja en cours d'impression."));
    EXPECT_TRUE(printer->roleCalls.isEmpty());

    setCloudJobs({});
    const QStringList pending = pendingIds(tableId);
    testsupport::runTask(page->sendMenu()->runEntry(OrderKinds::PrintMenuAction::SendBar));
    ASSERT_EQ(printer->roleCalls.size(), 1);
    // The refused attempt has left the line untouched, so it is still pending and goes out with
    // this call.
    EXPECT_EQ(printer->roleCalls.front().lineIds, pending);
    EXPECT_TRUE(pendingIds(tableId).isEmpty());
}

// With the server away the note is not printed, and the screen says so in French.
TEST_F(OrderPageTest, ANoteThatCannotBePrintedSaysSo)
{
    const QString tableId = openTableId();
    addLine(tableId, "Biere", {"bar"});
    attach(tableId);
    // Stays in force for each receipt until it is reset, so the note and the duplicate both meet
    // it.
    printer->cashReceiptError = docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("connection closed"));
    testsupport::runTask(page->sendMenu()->runEntry(OrderKinds::PrintMenuAction::PrintNote));
    testsupport::runTask(page->sendMenu()->runEntry(OrderKinds::PrintMenuAction::PrintDuplicate));
    // Failed attempts are counted too, which shows that both entries did reach the printer.
    EXPECT_EQ(printer->cashReceipts, 2);
    EXPECT_TRUE(messages().contains(
        "Note non imprimee : Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete."))
        << messages().join('\n').toStdString();
    EXPECT_TRUE(messages().contains(
        "Duplicata non imprime : Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete."));

    // With the error gone the same entry succeeds, so a failure leaves nothing behind that would
    // block the next try.
    printer->cashReceiptError.reset();
    testsupport::runTask(page->sendMenu()->runEntry(OrderKinds::PrintMenuAction::PrintNote));
    EXPECT_TRUE(messages().contains("Note imprimee."));
}

TEST_F(OrderPageTest, SessionBarEditsNoteAndCovers)
{
    const QString tableId = openTableId();
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    // The note is stored without the blanks around it. The last request is only opened to see
    // which text it starts from, then dismissed, and the stored note has to survive that.
    answers.answer("  Terrasse ").answer(14).dismiss();
    testsupport::runTask(page->sessionBar()->runAction(OrderKinds::SessionAction::TableNote));
    testsupport::runTask(page->sessionBar()->runAction(OrderKinds::SessionAction::SetCovers));
    testsupport::runTask(page->sessionBar()->runAction(OrderKinds::SessionAction::TableNote));
    EXPECT_EQ(answers.asked, QStringList({"textInput", "covers", "textInput"}));
    // A table whose covers were never set opens the dialog at 0.
    EXPECT_EQ(answers.askedProperties[1].value("covers"), 0);
    const auto state = stored(tableId);
    EXPECT_EQ(state->tableNote, QString("Terrasse"));
    EXPECT_EQ(state->covers, 14);
    EXPECT_EQ(answers.askedProperties[2].value("value"), "Terrasse");
}

namespace {

class LineCardTest : public OrderPageTest {
protected:
    // The first id is enough to address the card: actions on it apply to the group, not to that
    // one line.
    QString tableId;
    QStringList ids;

    // Two equal pending lines shown as one card of quantity 3 (2 + 1).
    void SetUp() override
    {
        tableId = openTableId();
        auto reine = kitchenLine("Reine");
        reine.quantity = 2;
        testsupport::runTask(RoomOrderCatalogActions(controller).addManualLine(reine, tableId));
        addLine(tableId, "Reine");
        ids = pendingIds(tableId);
        attach(tableId);
        // One name for two stored lines shows that the page has grouped them.
        ASSERT_TRUE(orderstest::waitUntil([&] { return namesIn("A envoyer") == QStringList({"Reine"}); }));
    }
    qint64 storedUnits()
    {
        qint64 units = 0;
        const auto state = stored(tableId);
        // Only product lines are added up, so corrections do not blur the count. The session is
        // read again at each call.
        for (const auto &line : state->lines)
            units += line.lineType == RoomOrderLineType::product ? line.quantity : 0;
        return units;
    }
};

} // namespace

// The dialog shows the group's quantity: confirming it changes nothing, other values
// apply their difference.
TEST_F(LineCardTest, QuantityDialogAppliesTheDifferenceOnAGroupedCard)
{
    struct Case {
        QString typed;
        qint64 units;
    };
    // Each case starts from the result of the one before: 3 to 3 adds nothing, 3 to 5 adds two, 5
    // to 2 takes three away. The script ends with each turn, so only one answers at a time.
    for (const auto &c : std::vector<Case>{{"3", 3}, {"5", 5}, {"2", 2}}) {
        orderstest::OverlayScript answers(page->overlays());
        answers.answer(c.typed);
        testsupport::runTask(page->lines()->runQuantity(ids[0]));
        EXPECT_EQ(storedUnits(), c.units) << c.typed.toStdString();
        ASSERT_TRUE(orderstest::waitUntil([&] { return page->sections()->rowCount() > 0; }));
    }
    orderstest::OverlayScript answers(page->overlays());
    answers.then([](OverlayRequest &r) {
        // A refused value leaves the request open with an error text, so it must be dismissed for
        // the flow to end.
        r.answer("0");
        EXPECT_EQ(r.errorText(), "Entrez un nombre superieur a 0");
        r.dismiss();
    });
    testsupport::runTask(page->lines()->runQuantity(ids[0]));
    EXPECT_EQ(storedUnits(), 2);
}

// The first quick action removes the article. Both lines behind the card go, 2 + 1 units, although
// only the first id was passed.
TEST_F(LineCardTest, CancelArticleRemovesTheWholeGroup)
{
    orderstest::OverlayScript answers(page->overlays());
    answers.answer(0);
    testsupport::runTask(page->lines()->runDoubleTap(ids[0]));
    EXPECT_EQ(answers.askedProperties.front().value("subtitle"), "Actions rapides article");
    EXPECT_EQ(storedUnits(), 0);
}

// A pending line is simply reduced, since nothing has been printed. A line already sent cannot be
// taken back in silence, so a correction is added that still has to be sent.
TEST_F(LineCardTest, SwipeDecreasesPendingAndCancelsSentLines)
{
    orderstest::OverlayScript answers(page->overlays());
    answers.answer(true);
    testsupport::runTask(page->lines()->runDecreaseOrDelete(ids[0], false));
    EXPECT_EQ(answers.askedProperties[0].value("title"), "Retirer 1 article ?");
    EXPECT_EQ(answers.askedProperties[0].value("text"),
              "Cette ligne est encore en attente. La quantite passera de 3 a 2.");
    EXPECT_EQ(storedUnits(), 2);

    testsupport::runTask(RoomOrderPrintActions(controller).markPendingAllAsSent(tableId, pendingIds(tableId)));
    ASSERT_TRUE(orderstest::waitUntil([&] { return namesIn("Envoyees") == QStringList({"Reine"}); }));
    // The first answer is used up by now, and the script accepts more while it is running.
    answers.answer(true);
    // Read again from the page, because the card may stand for another line after the decrease and
    // the sending. Only the sent section is left, hence row 0.
    const QString sentId = page->sections()->linesOf(0)->rows().front().id;
    testsupport::runTask(page->lines()->runDecreaseOrDelete(sentId, false));
    EXPECT_EQ(answers.askedProperties[1].value("title"), "Annuler un produit envoye");
    EXPECT_TRUE(messages().contains("Annulation ajoutee dans les corrections a envoyer."));
    ASSERT_TRUE(orderstest::waitUntil([&] { return sectionTitles().contains("Corrections a envoyer"); }));
}

#include "features/ordering/presentation/manual_note_dialog_model.h"
#include "features/orders/application/manual_notes_providers.h"
#include "features/orders/domain/manual_notes_dictionary.h"

TEST(ManualNoteDialog, SuggestionsAndDictionaryBox)
{
    ManualNoteDialogModel dialog;
    std::optional<QVariantMap> accepted;
    QObject::connect(&dialog, &ManualNoteDialogModel::accepted, [&](const QVariantMap &a) { accepted = a; });
    // A note made of blanks counts as none, so there is nothing to remove and the suggestions are
    // not filtered.
    dialog.start(" ", {"Bien cuit", "Sans sel"});
    EXPECT_FALSE(dialog.canRemove());
    EXPECT_EQ(dialog.suggestions().size(), 2);
    // Letter case is ignored when looking for the note, so a known one is not offered for the
    // dictionary again.
    dialog.setText("bien cuit");
    EXPECT_FALSE(dialog.showAddToDictionary());
    dialog.setText("Servir tard ");
    EXPECT_TRUE(dialog.suggestions().isEmpty());
    dialog.setAddToDictionary(true);
    dialog.validate();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->value("note"), "Servir tard");
    EXPECT_TRUE(accepted->value("addToDictionary").toBool());
    // Cleared so that a second acceptance would be noticed: a blank text must give an error and no
    // result.
    accepted.reset();
    dialog.setText("  ");
    dialog.validate();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(dialog.errorText(), "Entrez une note ou annulez");
}

// A note for 1 of 3 units splits the line, so that one unit carries the note and two stay without
// it.
TEST_F(OrderPageTest, QuickNoteOnPartOfAPendingLine)
{
    const QString tableId = openTableId();
    auto reine = kitchenLine("Reine");
    reine.quantity = 3;
    testsupport::runTask(RoomOrderCatalogActions(controller).addManualLine(reine, tableId));
    const QString lineId = pendingIds(tableId).front();
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    answers.answer("Bien cuit").answer(1);
    testsupport::runTask(page->lines()->runNote(lineId, false));
    EXPECT_EQ(answers.asked, QStringList({"quickNote", "applyNoteCount"}));
    EXPECT_EQ(answers.askedProperties[1].value("question"),
              "Cette ligne contient 3 article(s). Choisissez sur combien appliquer la note. 0 annule.");
    QStringList notes;
    const auto state = stored(tableId);
    // Each line becomes quantity and note in one text, with a dash for no note. Sorting them keeps
    // the test free of the order in which the split leaves the lines.
    for (const auto &line : state->lines)
        notes << QStringLiteral("%1:%2").arg(line.quantity).arg(line.note.value_or("-"));
    notes.sort();
    EXPECT_EQ(notes, QStringList({"1:Bien cuit", "2:-"}));
}

// The card holds the dictionary as it was; the note is appended to the stored one.
TEST_F(OrderPageTest, NoteAddedToTheDictionaryKeepsNotesAddedElsewhere)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    const QString lineId = pendingIds(tableId).front();
    attach(tableId);
    const auto repository = container.read(manualNotesRepositoryProvider);
    // Saved after the page is attached, as another device would do while the page is open.
    testsupport::runTask(repository->save(ManualNotesDictionary({"Sans sel", "Ajoute sur B"})));
    // The provider hands out the general interface, and the document's path is known only to the
    // concrete repository.
    const QString path = std::dynamic_pointer_cast<ManualNotesRepository>(repository)->documentPath();

    orderstest::OverlayScript answers(page->overlays());
    answers.answer(QVariantMap{{"note", "Servir tard"}, {"addToDictionary", true}, {"removeNote", false}});
    testsupport::runTask(page->lines()->runNote(lineId, true));
    ASSERT_TRUE(orderstest::waitUntil([&] { return messages().contains("Dico notes enregistre."); }));
    const auto saved = readRaw(path).data.value("notes").toArray();
    QStringList stored;
    for (const auto &value : saved)
        stored << value.toString();
    // The new note goes to the end, and the two saved meanwhile keep their place.
    EXPECT_EQ(stored, QStringList({"Sans sel", "Ajoute sur B", "Servir tard"}));
    // The local list of the same name hides the fixture's method, so the call needs the explicit
    // object.
    EXPECT_EQ(this->stored(tableId)->lines.front().note, QString("Servir tard"));
}

TEST_F(OrderPageTest, UnreadableDictionaryIsNotOverwritten)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    const QString lineId = pendingIds(tableId).front();
    attach(tableId);
    const QString path =
        std::dynamic_pointer_cast<ManualNotesRepository>(container.read(manualNotesRepositoryProvider))->documentPath();
    // A text where a list belongs makes the dictionary unreadable. Saving has to stop there, since
    // appending to an empty list would replace what is stored.
    writeRaw(path, {{"notes", "pas une liste"}});

    orderstest::OverlayScript answers(page->overlays());
    answers.answer(QVariantMap{{"note", "Servir tard"}, {"addToDictionary", true}, {"removeNote", false}});
    testsupport::runTask(page->lines()->runNote(lineId, true));
    bool shown = false;
    for (const auto &message : messages())
        shown = shown || message.startsWith("Erreur lors de l enregistrement : ");
    EXPECT_TRUE(shown);
    EXPECT_EQ(readRaw(path).data.value("notes").toString(), "pas une liste");
    // The note on the line does not depend on the dictionary: it is stored even though saving the
    // dictionary failed.
    EXPECT_EQ(stored(tableId)->lines.front().note, QString("Servir tard"));
}

#include "features/ordering/presentation/supplements_sheet_model.h"

namespace {

class SupplementsTest : public OrderPageTest {
protected:
    QString tableId;
    QString lineId;

    // The catalog is filled before the page is attached, and the category before its article,
    // which needs the category's stored id. The single line of 3 units lets the tests apply a
    // supplement to a part or to the whole.
    void SetUp() override
    {
        catalog::CatalogCategory sauces;
        sauces.name = "Sauces";
        sauces.isSupplementCategory = true;
        sauces = addCategory(sauces);
        addItem(sauces, article("Cheddar", 1.5));
        tableId = openTableId();
        auto burger = kitchenLine("Burger");
        burger.quantity = 3;
        testsupport::runTask(RoomOrderCatalogActions(controller).addManualLine(burger, tableId));
        lineId = pendingIds(tableId).front();
        attach(tableId);
    }
    // Adds one Cheddar in the sheet and validates.
    static void addCheddar(OverlayRequest &request)
    {
        // The sheet's model travels inside the request as a plain object pointer. If it is missing
        // or of another type, the helper stops here and the request stays unanswered.
        auto *sheet = qobject_cast<SupplementsSheetModel *>(request.properties().value("sheet").value<QObject *>());
        ASSERT_NE(sheet, nullptr);
        // Cheddar is the only supplement stored, so it has index 0.
        sheet->increment(0);
        request.answer(true);
    }
};

} // namespace

TEST_F(SupplementsTest, PendingLineIsReplacedInOneChange)
{
    orderstest::OverlayScript answers(page->overlays());
    // The sheet comes first, then the number of units: 1 of 3 gets the Cheddar, which leaves a
    // line of 2 as it was and adds a line of 1.
    answers.then(addCheddar).answer(1);
    testsupport::runTask(page->lines()->runSupplements(lineId));
    EXPECT_EQ(answers.asked, QStringList({"manageSupplements", "applySupplementCount"}));
    const auto state = stored(tableId);
    ASSERT_EQ(state->lines.size(), 2);
    EXPECT_EQ(state->lines[0].quantity, 2);
    EXPECT_TRUE(state->lines[0].selectedSupplements.isEmpty());
    EXPECT_EQ(state->lines[1].quantity, 1);
    EXPECT_EQ(state->lines[1].selectedSupplements.size(), 1);
    // The split is recorded under the name of an added line.
    EXPECT_EQ(lastAction(tableId), "add_manual_line");
}

// A line sent by another device while the sheet was open is left as it is.
TEST_F(SupplementsTest, LineSentMeanwhileIsNotRewritten)
{
    orderstest::OverlayScript answers(page->overlays());
    answers.then([&](OverlayRequest &request) {
        // Sends the line while the flow is still waiting for the sheet, so the flow goes on with a
        // line that has changed since it was opened.
        testsupport::runTask(RoomOrderPrintActions(controller).markPendingAllAsSent(tableId, {lineId}));
        addCheddar(request);
    });
    answers.answer(3);
    testsupport::runTask(page->lines()->runSupplements(lineId));
    const auto state = stored(tableId);
    ASSERT_EQ(state->lines.size(), 1);
    // The id is unchanged, so the line was neither replaced nor split, although all 3 units were
    // chosen.
    EXPECT_EQ(state->lines[0].id, lineId);
    EXPECT_EQ(state->lines[0].sendStatus, RoomLineSendStatus::sentAll);
    EXPECT_TRUE(state->lines[0].selectedSupplements.isEmpty());
}

// A sent line is not rewritten. Its supplement becomes a separate line of 2 units, after a third
// question that warns about the correction.
TEST_F(SupplementsTest, SentLineGetsACorrection)
{
    testsupport::runTask(RoomOrderPrintActions(controller).markPendingAllAsSent(tableId, {lineId}));
    ASSERT_TRUE(orderstest::waitUntil([&] { return namesIn("Envoyees") == QStringList({"Burger"}); }));
    orderstest::OverlayScript answers(page->overlays());
    answers.then(addCheddar).answer(2).answer(true);
    testsupport::runTask(page->lines()->runSupplements(lineId));
    EXPECT_EQ(answers.askedProperties[2].value("text"),
              "Cette ligne a deja ete envoyee. La modification va creer une correction pour 2 article(s) sans toucher a "
              "la ligne deja envoyee.");
    const auto state = stored(tableId);
    ASSERT_EQ(state->lines.size(), 2);
    EXPECT_EQ(state->lines[1].lineType, RoomOrderLineType::supplementAddition);
    EXPECT_EQ(state->lines[1].quantity, 2);
}

#include "features/ordering/presentation/ingredient_sheet_model.h"

TEST_F(OrderPageTest, IngredientRemovedOnPartOfALine)
{
    const QString tableId = openTableId();
    auto burger = kitchenLine("Burger");
    burger.quantity = 2;
    // The sheet refers to these by position: row 0, the tomato, is taken out and the onion put in
    // its place.
    burger.constituents = {{"tomate", "ing", "Tomate"}, {"oignon", "ing", "Oignon"}};
    testsupport::runTask(RoomOrderCatalogActions(controller).addManualLine(burger, tableId));
    const QString lineId = pendingIds(tableId).front();
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    answers.then([](OverlayRequest &request) {
        auto *sheet = qobject_cast<IngredientSheetModel *>(request.properties().value("sheet").value<QObject *>());
        ASSERT_NE(sheet, nullptr);
        sheet->toggle(0);
        // Set after the row is toggled, since a replacement belongs to an ingredient that has been
        // removed.
        sheet->setReplacement(0, 1);
        request.answer(true);
    });
    // One of the two burgers is changed, so the line splits into one with the adjustment and one
    // without.
    answers.answer(1);
    testsupport::runTask(page->lines()->runIngredients(lineId));
    EXPECT_EQ(answers.asked, QStringList({"ingredients", "applySupplementCount"}));
    EXPECT_EQ(answers.askedProperties[1].value("title"), "Appliquer la modification ingredient");
    const auto state = stored(tableId);
    ASSERT_EQ(state->lines.size(), 2);
    // Counted over all lines, so the test does not depend on which half comes first but still
    // requires exactly one to be adjusted.
    int adjusted = 0;
    for (const auto &line : state->lines)
        if (!line.ingredientAdjustments.isEmpty()) {
            ++adjusted;
            EXPECT_EQ(line.quantity, 1);
            EXPECT_EQ(line.ingredientAdjustments.front().removed.name, "Tomate");
            EXPECT_EQ(line.ingredientAdjustments.front().replacement->name, "Oignon");
        }
    EXPECT_EQ(adjusted, 1);
}

// The payment flow closes the session through the same controller: the page leaves it,
// whether the store's stream drops the session before the close answers (embedded file)
// or after (document server).
TEST_F(OrderPageTest, ASessionClosedOnThisDeviceClosesThePage)
{
    const QString tableId = openTableId();
    attach(tableId);
    // Must exist before the session is closed, because the request to close the page may come
    // while that task is still running.
    QSignalSpy closed(page.get(), &RoomOrderPageModel::closeRequested);
    EXPECT_EQ(testsupport::runTask(SessionLifecycleActions(controller).closeTable(tableId)),
              "Table cloturee et deplacee vers Caisse.");
    ASSERT_TRUE(orderstest::waitUntil([&] { return closed.count() == 1; }));
    // The stream's copy of the close came before its answer: whatever it set off is queued here.
    testsupport::drainEvents();
    // Checked again after the queue is empty: the wait above ends at the first request and would
    // miss a second one.
    EXPECT_EQ(closed.count(), 1);
}
