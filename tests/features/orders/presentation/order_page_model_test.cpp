/*
 * Drives the order page model against a real controller and a recording printer, from an opened
 * table to its closing. Tests prepare the session and print jobs, attach the page, script the
 * answers to its overlays, then run an action and check both what the page shows and what was
 * stored or sent to the printer. Methods named run... give a task that runTask carries to its end,
 * while send() and changes from another device arrive later and are waited for with waitUntil.
 */
#include "order_page_fixture.h"

#include "features/orders/application/payment_actions.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/presentation/room_order_catalog_page_model.h"
#include "features/orders/presentation/room_order_page_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace orders;

namespace {

// Adds to the shared fixture a page under test and short ways to fill a table and read the page
// back.
class OrderPageTest : public orderstest::OrderPageFixture {
protected:
    // Held by pointer so that a test can destroy the page in the middle of an action. As a member
    // of the derived class it also goes before the fixture's scope, which it is given by address.
    std::unique_ptr<RoomOrderPageModel> page = std::make_unique<RoomOrderPageModel>();

    // Jobs and lines a test needs from the start are set up before this call. The assertion ends
    // this helper alone, not the calling test.
    void attach(const QString &tableId)
    {
        page->setScope(&scope);
        page->setTableId(tableId);
        ASSERT_TRUE(page->found());
    }
    // A line ready to be added by hand, with the name also used as item id. By default it prints
    // in the kitchen; another role list sends it elsewhere.
    RoomOrderLine kitchenLine(const QString &name, QStringList roles = {QStringLiteral("cuisine")})
    {
        RoomOrderLine line;
        line.itemId = name;
        line.name = name;
        line.unitPrice = 9;
        line.printerRoles = roles;
        return line;
    }
    // Goes through the controller and not the page, and returns once the line is added, so
    // pendingIds can be read straight after.
    void addLine(const QString &tableId, const QString &name, QStringList roles = {QStringLiteral("cuisine")})
    {
        testsupport::runTask(RoomOrderCatalogActions(controller).addManualLine(kitchenLine(name, roles), tableId));
    }
    QStringList sectionTitles() const
    {
        QStringList titles;
        for (const auto &section : page->sections())
            titles << section.toMap().value("title").toString();
        return titles;
    }
    // Names of the lines under one section title. A section that is not shown gives an empty list,
    // the same as one without lines.
    QStringList namesIn(const QString &title) const
    {
        QStringList names;
        for (const auto &section : page->sections())
            if (section.toMap().value("title") == title)
                for (const auto &line : section.toMap().value("lines").toList())
                    names << line.toMap().value("name").toString();
        return names;
    }
    // Reads the stored session, not the page, so it shows what was really saved. The session must
    // exist, as the result is used without a check. Ids come in line order, which tests rely on to
    // tell the first line from the second.
    QStringList pendingIds(const QString &tableId)
    {
        QStringList ids;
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
        // Instants count microseconds, so one minute is 60'000'000.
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
    sauces = addCategory(sauces);
    addItem(sauces, article("Douce", 0.5));
    addItem(sauces, article("Piquante", 0.5));
    // No price and a random price mode: the picker has to ask for the amount, which is the last
    // scripted answer.
    auto market = article("Plat du marche", std::nullopt);
    market.priceMode = catalog::CatalogPriceMode::random;
    market.printerRoles = {"cuisine"};
    addItem(pizzas, market);
    auto calzone = article("Calzone", 11.0);
    // Forces a choice of sauce for the Calzones; the required category is named by id, so the
    // sauces must be stored first.
    calzone.requiresMandatorySupplement = true;
    calzone.requiredSupplementCategoryId = sauces.id;
    calzone.printerRoles = {"cuisine"};
    addItem(pizzas, calzone);

    const QString tableId = openTableId();
    attach(tableId);
    EXPECT_EQ(page->sendButtonText(), "Envoyer");
    EXPECT_FALSE(page->sendActive());

    QSignalSpy pickerRequests(page.get(), &RoomOrderPageModel::pickerRequested);
    page->openPicker();
    ASSERT_EQ(pickerRequests.count(), 1);
    // The page does not open the picker itself: it emits the properties for it, and the test plays
    // the part of the view by passing them on.
    const auto properties = pickerRequests.front().front().toMap();
    auto picker = std::make_unique<RoomOrderCatalogPageModel>();
    picker->setTableId(properties.value("tableId").toString());
    picker->setTakeaway(properties.value("takeaway").toBool());
    picker->setScope(&scope);
    // Cards load later. Two are expected, the market dish and the Calzone, although the catalog
    // also holds two sauces.
    ASSERT_TRUE(orderstest::waitUntil([&] { return picker->cards().size() == 2; }));
    for (const auto &card : picker->cards()) {
        const auto map = card.toMap();
        picker->setEntryQuantity(map.value("ref").toString(), map.value("name") == "Calzone" ? 3 : 1);
    }
    orderstest::OverlayScript answers(picker->overlays());
    // Calzone first: a sauce for two, another for the third; then the typed price.
    answers.answer(0).answer(2).answer(1).answer("12,5");
    QSignalSpy pickerClosed(picker.get(), &RoomOrderCatalogPageModel::closeRequested);
    picker->submit();
    ASSERT_TRUE(orderstest::waitUntil([&] { return pickerClosed.count() == 1; }));
    // The picker is gone before the page is told, so the page cannot lean on it when it reports
    // the articles added.
    picker.reset();
    page->pickerClosed();
    ASSERT_TRUE(orderstest::waitUntil([&] { return messages().contains("4 articles ajoutes."); }));
    ASSERT_TRUE(orderstest::waitUntil([&] { return page->sendActive(); }));
    EXPECT_EQ(sectionTitles(), QStringList({"A envoyer"}));
    // Four articles make three lines: two Calzones with one sauce, one with the other, and the
    // market dish. The message counts articles, the badge counts lines.
    EXPECT_EQ(page->sendBadgeCount(), 3);

    // Taken before sending, since sent lines are no longer pending and could not be compared with
    // the printed batch.
    const QStringList pending = pendingIds(tableId);
    page->send();
    ASSERT_TRUE(orderstest::waitUntil([&] { return sectionTitles() == QStringList({"Envoyees"}); }));
    ASSERT_EQ(printer->batchCalls.size(), 1);
    EXPECT_EQ(printer->batchCalls.front(), pending);
    // No schedule means the ticket is to be printed at once.
    EXPECT_EQ(printer->batchSchedules.front(), std::nullopt);
    EXPECT_TRUE(pendingIds(tableId).isEmpty());
    EXPECT_EQ(page->sendButtonText(), "Envoyer");

    // The payment is recorded before the close, which is then expected to move the table to the
    // cash register and ask the page to close once.
    EXPECT_FALSE(testsupport::runTask(PaymentActions(controller).markPaid(tableId, "cash", "Especes")).isEmpty());
    QSignalSpy closed(page.get(), &RoomOrderPageModel::closeRequested);
    testsupport::runTask(page->runCloseToCashRegister());
    EXPECT_TRUE(messages().contains("Table cloturee et deplacee vers Caisse."));
    EXPECT_EQ(closed.count(), 1);
}

// Lines added while the kitchen prints are not on its ticket: they stay to be sent.
TEST_F(OrderPageTest, LinesAddedOnAnotherDeviceDuringThePrintStayToBeSent)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    attach(tableId);
    auto deviceB = makeDevice("user-b");
    auto controllerB = makeController(deviceB);
    const auto calzone = kitchenLine(QStringLiteral("Calzone"));
    // Runs in the middle of the print, after the batch was chosen. The captured controller and
    // line outlive it because runSend is carried to its end within this test.
    printer->whilePrinting = [&]() -> QCoro::Task<void> {
        RoomOrderCatalogActions actions(controllerB);
        co_await actions.addManualLine(calzone, tableId);
    };
    testsupport::runTask(page->runSend());
    // The second device's line reaches the page later, hence the wait. Marking every pending line
    // as sent after the print would lose the Calzone here: the kitchen never got it.
    ASSERT_TRUE(orderstest::waitUntil([&] { return namesIn("A envoyer") == QStringList({"Calzone"}); }));
    EXPECT_EQ(namesIn("Envoyees"), QStringList({"Reine"}));
    EXPECT_EQ(pendingIds(tableId).size(), 1);
}

TEST_F(OrderPageTest, ASessionClosedOnAnotherDeviceIsNotFound)
{
    const QString tableId = openTableId();
    attach(tableId);
    auto deviceB = makeDevice("user-b");
    auto controllerB = makeController(deviceB);
    // Set up before the other device closes the table, so a close request sent along with the
    // change would be counted.
    QSignalSpy closed(page.get(), &RoomOrderPageModel::closeRequested);
    EXPECT_FALSE(testsupport::runTask(SessionLifecycleActions(controllerB).closeTable(tableId)).isEmpty());
    ASSERT_TRUE(orderstest::waitUntil([&] { return !page->found(); }));
    // The page stays open with a neutral title and does not ask to be closed.
    EXPECT_EQ(page->title(), "Commande");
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
    // The first job names the line it printed; the second names none. A retry may mark as sent
    // just the lines its job names, so a job without lines marks nothing.
    withLines.sourceLineIds = {ids[0]};
    auto withoutLines = withLines;
    withoutLines.id = "j2";
    withoutLines.sourceLineIds = {};
    setQueuedJobs({withLines, withoutLines}, tableId);
    attach(tableId);
    EXPECT_EQ(page->sendButtonText(), "Impression a retenter");
    // After a failure the badge counts failed tickets, here j1 and j2, and not the two pending
    // lines.
    EXPECT_EQ(page->sendBadgeCount(), 2);

    testsupport::runTask(page->runMenuEntry("retry_kitchen_print"));
    EXPECT_EQ(printer->retried, QStringList({"j1", "j2"}));
    EXPECT_TRUE(messages().contains("2 impressions retentees avec succes."));
    // Both jobs were retried, yet the Calzone stays pending because neither names it.
    EXPECT_EQ(pendingIds(tableId), QStringList({ids[1]}));
}

TEST_F(OrderPageTest, SendAsksWhenToPrintADistantTakeaway)
{
    const QString tableId = testsupport::runTask(controller->addTakeawayOrder()).state.id;
    testsupport::runTask(SessionLifecycleActions(controller).setDeliveryAt(tableId, m_clock->now().addSecs(40 * 60)));
    addLine(tableId, "Reine");
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    // Picks the second option by its index. For a delivery in 40 minutes the first choice is
    // followed by a single delay, 15 minutes before.
    answers.answer(1);
    testsupport::runTask(page->runSend());
    ASSERT_EQ(answers.asked, QStringList({"productionSchedule"}));
    const auto options = answers.askedProperties.front().value("options").toList();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[1].toMap().value("name"), "15 min avant");
    ASSERT_EQ(printer->batchSchedules.size(), 1);
    // Delivery at 40 minutes less 15 gives a ticket 25 minutes from now. The exact comparison
    // needs the test clock to stand still between the reads.
    EXPECT_EQ(printer->batchSchedules.front(),
              printing::Instant::fromDateTime(m_clock->now().addSecs(25 * 60)));
}

// A takeaway cancelled from a page that closed meanwhile still cancels its scheduled ticket.
TEST_F(OrderPageTest, GuardCancelsScheduledTicketsEvenWhenThePageClosedDuringTheChange)
{
    const QString tableId = testsupport::runTask(controller->addTakeawayOrder()).state.id;
    setQueuedJobs({scheduledJob(tableId, 30)}, tableId);
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    answers.answer(true);
    bool ran = false;
    auto guarded = page->runWithScheduledPrintGuard(
        [&]() -> QCoro::Task<void> {
            // Destroys the page while its own guard is running. What follows the change must
            // therefore work without the page.
            page.reset();
            ran = true;
            SessionLifecycleActions lifecycle(controller);
            co_await lifecycle.cancelTakeawayOrder(tableId);
        },
        false);
    // The guard is not passed to runTask, so its end is seen through the printer.
    ASSERT_TRUE(orderstest::waitUntil([&] { return !printer->cancelled.isEmpty(); }));
    EXPECT_TRUE(ran);
    // The cancel is recorded by table, not by job id. With false passed, a cancel is expected; the
    // next test leaves that argument out and expects a replacement.
    EXPECT_EQ(printer->cancelled, QStringList({tableId}));
}

TEST_F(OrderPageTest, GuardRebuildsScheduledTicketsAfterAChange)
{
    const QString tableId = openTableId();
    addLine(tableId, "Reine");
    setQueuedJobs({scheduledJob(tableId, 30)}, tableId);
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    // The first guard is refused, the second accepted. A refusal returns false and leaves the
    // scheduled ticket as it was.
    answers.answer(false).answer(true);
    EXPECT_FALSE(testsupport::runTask(page->runWithScheduledPrintGuard([]() -> QCoro::Task<void> { co_return; })));
    EXPECT_TRUE(printer->replacements.isEmpty());
    const auto calzone = kitchenLine(QStringLiteral("Calzone"));
    EXPECT_TRUE(testsupport::runTask(page->runWithScheduledPrintGuard(
        [&]() -> QCoro::Task<void> {
            RoomOrderCatalogActions actions(controller);
            co_await actions.addManualLine(calzone, tableId);
        })));
    EXPECT_EQ(answers.askedProperties[0].value("text"),
              "Cette commande a deja une impression programmee. Si vous continuez, l ancien ticket programme sera "
              "remplace par un nouveau ticket avec les informations a jour.");
    ASSERT_EQ(printer->replacements.size(), 1);
    // The new ticket holds Reine, already there, and the Calzone added by the change. Both then
    // count as sent, though neither was before.
    EXPECT_EQ(printer->replacements.front().size(), 2);
    EXPECT_TRUE(pendingIds(tableId).isEmpty());
}

TEST_F(OrderPageTest, EmptyTableIsCancelledFromTheEndOfOrder)
{
    const QString tableId = openTableId();
    attach(tableId);
    orderstest::OverlayScript answers(page->overlays());
    answers.answer(true);
    QSignalSpy closed(page.get(), &RoomOrderPageModel::closeRequested);
    testsupport::runTask(page->runEndOfOrder());
    EXPECT_EQ(answers.askedProperties.front().value("title"), "Annuler la table");
    EXPECT_EQ(closed.count(), 1);

    const QString other = openTableId();
    // Covers alone are enough for a table not to be empty: without any line, the end of order
    // offers its actions instead of the cancellation.
    testsupport::runTask(controller->setCovers(other, 2));
    RoomOrderPageModel second;
    second.setScope(&scope);
    second.setTableId(other);
    QSignalSpy endActions(&second, &RoomOrderPageModel::endOrderActionsRequested);
    testsupport::runTask(second.runEndOfOrder());
    EXPECT_EQ(endActions.count(), 1);
}

TEST_F(OrderPageTest, RoleSendIsRefusedWhileItsTicketIsOnItsWay)
{
    const QString tableId = openTableId();
    addLine(tableId, "Biere", {"bar"});
    printing::PrintJob job;
    job.printJobId = "cloud-1";
    job.orderId = tableId;
    job.type = "Ticket Bar";
    // A claimed job still counts as on its way, and its type ties it to the bar. The menu entry
    // must then refuse without calling the printer.
    job.status = printing::PrintJobStatus::claimed;
    setCloudJobs({job});
    attach(tableId);
    EXPECT_EQ(page->sendButtonText(), "En cours");
    testsupport::runTask(page->runMenuEntry("bar"));
    EXPECT_TRUE(messages().contains("Ticket bar deja en cours d'impression."));
    EXPECT_TRUE(printer->roleCalls.isEmpty());

    // With the job gone, the same entry sends the pending bar line and marks it as sent.
    setCloudJobs({});
    const QStringList pending = pendingIds(tableId);
    testsupport::runTask(page->runMenuEntry("bar"));
    ASSERT_EQ(printer->roleCalls.size(), 1);
    EXPECT_EQ(printer->roleCalls.front().lineIds, pending);
    EXPECT_TRUE(pendingIds(tableId).isEmpty());
}
