/*
 * Drives the customer account detail page against a document store, from stored movements to the
 * rows, figures, messages and dialogs it exposes. The first fixture opens the page on one new
 * customer, and its tests add movements and wait for the page to follow. The second seeds a long
 * history and checks how much is read to show it. Store changes reach the page asynchronously, so
 * a test waits for a visible result before reading on. In both, payments settle the oldest debits
 * first, which decides the tickets still due.
 */
#include "features/customers/presentation/customer_account_detail_page_model.h"
#include "features/payment/application/orders_share_service.h"
#include "features/payment/presentation/customer_account_form_model.h"

#include "features/payment/application/payment_flow_services.h"

#include "platform/plugins/desktop/clipboard_share_plugin.h"
#include "support/run_task.h"
#include "tests/features/customers/presentation/customer_store_fixture.h"
#include "tests/features/orders/support/quote_samples.h"
#include "tests/support/counting_reads_store.h"
#include "tests/support/wait_limit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace customers;
using testsupport::runTask;

namespace {

// The detail page over a real customer store, fed by the application's providers.
class CustomerAccountDetailPageModelTest : public ::testing::Test, protected customerstest::CustomerStoreFixture {
protected:
    // The scope is set before the customer id, and the wait ends once the title is filled too, so
    // a test body starts on a loaded page. If the wait fails, GoogleTest skips the body.
    void SetUp() override
    {
        orders::CustomerAccount customer;
        customer.lastName = QStringLiteral("Dupont");
        customer.phone = QStringLiteral("0600000000");
        stored = runTask(repository->createCustomer(customer));
        page.setScope(&scope);
        page.setCustomerId(stored.id);
        ASSERT_TRUE(waitFor([&] { return page.state() == CustomerAccountDetailPageModel::LoadState::Data && !page.title().isEmpty(); }));
    }
    void addMovement(orders::CustomerAccountMovementType type, double amount, const QString &ticketId)
    {
        orders::CustomerAccountMovement movement;
        movement.customerId = stored.id;
        movement.type = type;
        movement.amount = amount;
        movement.ticketId = ticketId;
        movement.ticketLabel = ticketId;
        movement.label = QStringLiteral("Mouvement");
        // Each movement is dated one second after the previous one, so newest-first order is
        // certain even when several are written at the same clock time. The same counter gives the
        // ids m1, m2 and so on.
        movement.createdAt = clock->now().addSecs(++movements);
        writeMovement(QStringLiteral("m%1").arg(movements), movement);
    }
    // Declared in the derived fixture, the page is destroyed before the inherited members, so the
    // scope it points to outlives it.
    CustomerAccountDetailPageModel page;
    orders::CustomerAccount stored;
    int movements = 0;
};

} // namespace

TEST_F(CustomerAccountDetailPageModelTest, ASecondEditStartsFromTheFirstOne)
{
    QSignalSpy messages(&page, &CustomerAccountDetailPageModel::messageRequested);
    payment::CustomerAccountFormModel first;
    page.actions()->fillEditForm(&first);
    EXPECT_TRUE(first.editMode());
    first.setProperty("email", QStringLiteral("dupont@example.fr"));
    page.actions()->editCustomer(&first);
    // The count is tested first because the signal may already have been emitted; wait() reports
    // new emissions alone and would then run to its limit.
    ASSERT_TRUE(messages.count() == 1 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.first().first().toString(), "Client modifie.");
    // The message says the edit was stored, not that the page has received it. Waiting for the
    // e-mail row makes sure the second form is filled from the new values.
    ASSERT_TRUE(waitFor([&] { return page.figures()->situation()->rows().size() == 3; })); // name, phone, e-mail

    // The second edit opens on the first one's values, so saving it loses nothing.
    payment::CustomerAccountFormModel second;
    page.actions()->fillEditForm(&second);
    EXPECT_EQ(second.property("email").toString(), "dupont@example.fr");
    second.setProperty("lastName", QStringLiteral("Durand"));
    page.actions()->editCustomer(&second);
    ASSERT_TRUE(waitFor([&] { return page.title() == "Durand"; }));
    // Reads the repository rather than the page: still one customer, so the edits updated it in
    // place, and the fields the second form did not touch are intact.
    const auto customers = runTask(repository->readCustomers());
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers.first().email, "dupont@example.fr");
    EXPECT_EQ(customers.first().phone, "0600000000");
}

TEST_F(CustomerAccountDetailPageModelTest, TabsFiguresAndDeactivation)
{
    EXPECT_EQ(page.figures()->balanceText(), "0.00 EUR");
    EXPECT_TRUE(page.tickets()->open()->rows().isEmpty());
    // The payment of 35 covers T1's 30 first and leaves 5 for T2, so T1 is settled and T2 has 20 -
    // 5 = 15 due, which is also the balance, 50 - 35.
    addMovement(orders::CustomerAccountMovementType::debit, 30, QStringLiteral("T1"));
    addMovement(orders::CustomerAccountMovementType::debit, 20, QStringLiteral("T2"));
    addMovement(orders::CustomerAccountMovementType::credit, 35, {});
    // The totals are counted by the store after the movements arrive.
    ASSERT_TRUE(waitFor([&] {
        // The rows and the totals arrive separately, so all three are awaited; with the rows
        // alone, the balance read next could still be the old one.
        return page.movements()->journal()->rows().size() == 3 && page.figures()->debitText() == "50.00 EUR" && page.figures()->creditText() == "35.00 EUR";
    }));
    EXPECT_EQ(page.figures()->balanceText(), "15.00 EUR");
    ASSERT_EQ(page.tickets()->open()->rows().size(), 1);
    const auto open = page.tickets()->open()->rows().first();
    EXPECT_EQ(open.value("title").toString(), "T2");
    EXPECT_TRUE(open.value("subtitle").toString().startsWith("Reste 15.00 EUR - "));
    ASSERT_EQ(page.tickets()->settled()->rows().size(), 1);
    EXPECT_EQ(page.movements()->credits()->rows().size(), 1);
    EXPECT_EQ(page.movements()->credits()->rows().first().value("amount").toString(), "-35.00 EUR");
    EXPECT_TRUE(page.tickets()->ticketDetails(open.value("id").toString())
                    .value("shareText")
                    .toString()
                    .endsWith("Statut : Sur compte\nReste a payer : 15.00 EUR"));

    QSignalSpy closing(page.actions(), &CustomerAccountActions::closeRequested);
    page.actions()->deactivate();
    ASSERT_TRUE(closing.count() == 1 || closing.wait(testsupport::kWaitLimitMs));
    // The request to close and the page's own active flag are separate results: the flag changes
    // when the stored customer comes back to the page.
    ASSERT_TRUE(waitFor([&] { return !page.active(); }));
}

TEST_F(CustomerAccountDetailPageModelTest, EncaisserStoresTheCreditAndOffersItsReceipt)
{
    addMovement(orders::CustomerAccountMovementType::debit, 80, QStringLiteral("T1"));
    ASSERT_TRUE(waitFor([&] { return page.figures()->balanceText() == "80.00 EUR"; }));
    auto *collection = page.collection();
    // The spies are in place before the sheet opens, since a QSignalSpy records only what is
    // emitted after its construction.
    QSignalSpy dialogs(collection->dialogs(), &CustomerCollectionDialogChannel::dialogRequested);
    QSignalSpy receipts(collection->receipt(), &CustomerCollectionReceipt::requested);

    page.actions()->collect();
    ASSERT_TRUE(collection->isOpen());
    EXPECT_EQ(collection->amountLabel(), "Solde restant du");
    EXPECT_EQ(collection->settleSubtitle(), "80.00 EUR");
    // settle() takes the note and asks for a payment method through a dialog; nothing is credited
    // until that dialog is answered.
    collection->settle(QStringLiteral("cheque n 12"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().at(0).value<CustomerCollectionModel::DialogKind>(), CustomerCollectionModel::DialogKind::Method);
    // Dismissing the method keeps the sheet open.
    collection->dialogs()->dismiss();
    // The dismissed attempt has to finish before a second settle(), so the test waits for the
    // sheet to stop being busy.
    ASSERT_TRUE(waitFor([&] { return !collection->isBusy(); }));
    EXPECT_TRUE(collection->isOpen());

    collection->settle(QStringLiteral("cheque n 12"));
    ASSERT_EQ(dialogs.count(), 2);
    // The answer is an index into the methods this dialog offered, so it is looked up in the
    // dialog's own data instead of being fixed here.
    const int cheque = customerstest::offeredMethodIndex(dialogs.last().at(1).toMap(), QStringLiteral("check"));
    ASSERT_GE(cheque, 0);
    collection->dialogs()->answer(cheque);
    ASSERT_TRUE(receipts.count() == 1 || receipts.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(receipts.first().first().toString(), "80.00 EUR credites.");
    EXPECT_FALSE(collection->isOpen());
    // The receipt is announced apart from the page's refresh; the credit row read below needs the
    // refreshed movements.
    ASSERT_TRUE(waitFor([&] { return page.figures()->balanceText() == "0.00 EUR"; }));
    const auto credit = page.movements()->credits()->rows().first();
    // The first 14 characters, "Credit - " (9) and "Chequ" (5), are enough to prove the method
    // without depending on the rest of the subtitle.
    EXPECT_EQ(credit.value("subtitle").toString().left(14), "Credit - Chequ");

    // No share sheet here: the receipt reaches the clipboard.
    collection->receipt()->share();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Recu encaissement compte client\n"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Montant encaisse : 80.00 EUR\nMoyen : Cheque\n"
                                                             "Note : cheque n 12\n"));
}

TEST_F(CustomerAccountDetailPageModelTest, APaymentIsCorrectedWithItsReasonOrRefused)
{
    addMovement(orders::CustomerAccountMovementType::debit, 60, QStringLiteral("T1"));
    addMovement(orders::CustomerAccountMovementType::credit, 53, {});
    ASSERT_TRUE(waitFor([&] { return page.movements()->credits()->rows().size() == 1; }));
    const QString creditId = page.movements()->credits()->rows().first().value("id").toString();
    EXPECT_TRUE(page.movements()->credits()->rows().first().value("correctable").toBool());
    // Rows are newest first, so the last journal row is the debit, the first movement written.
    const QString debit = page.movements()->journal()->rows().last().value("id").toString();
    EXPECT_TRUE(page.movements()->creditCorrection(debit).isEmpty()); // a debit opens nothing
    EXPECT_EQ(page.movements()->creditCorrection(creditId).value("current").toString(), "Montant actuel : 53.00 EUR");
    EXPECT_EQ(page.movements()->creditCorrection(creditId).value("amount").toString(), "53.00");

    // A payment arriving while the dialog is open moves every row: the dialog still names its own.
    addMovement(orders::CustomerAccountMovementType::credit, 5, {});
    ASSERT_TRUE(waitFor([&] { return page.movements()->credits()->rows().size() == 2; }));
    // Checks that the row really moved; otherwise the correction below could pass even if it went
    // by position instead of by id.
    ASSERT_NE(page.movements()->credits()->rows().first().value("id").toString(), creditId);

    QSignalSpy messages(&page, &CustomerAccountDetailPageModel::messageRequested);
    // Input that is not a number, or is negative, is turned down at once by the return value,
    // before any correction is sent.
    EXPECT_FALSE(page.movements()->correctCredit(creditId, QStringLiteral("abc"), QStringLiteral("Erreur de saisie")));
    EXPECT_FALSE(page.movements()->correctCredit(creditId, QStringLiteral("-2"), QStringLiteral("Erreur de saisie")));
    // Surrounding spaces and a decimal comma are accepted, so " 35,80 " is read as 35.80.
    EXPECT_TRUE(page.movements()->correctCredit(creditId, QStringLiteral(" 35,80 "), QStringLiteral(" Erreur de saisie ")));
    ASSERT_TRUE(messages.count() == 1 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.last().first().toString(), "Correction enregistree.");
    // The corrected payment counts at its new amount, beside the later one: 35.80 + 5.00 = 40.80.
    ASSERT_TRUE(waitFor([&] { return page.figures()->creditText() == "40.80 EUR"; }));
    // The last row is the older, corrected payment and the first is the one that arrived
    // meanwhile, which must carry no trace of the correction.
    EXPECT_TRUE(page.movements()->credits()->rows().last().value("subtitle").toString().contains("Corrige : Erreur de saisie"));
    EXPECT_FALSE(page.movements()->credits()->rows().first().value("subtitle").toString().contains("Corrige"));

    // Deactivated meanwhile on another device: the store refuses.
    runTask(repository->deactivateCustomer(stored.id));
    ASSERT_TRUE(waitFor([&] { return !page.active(); }));
    EXPECT_FALSE(page.movements()->credits()->rows().last().value("correctable").toBool());
    // True means the input was accepted and the correction was sent. The store's refusal comes
    // later, as a message, even though the row is already marked as not correctable.
    EXPECT_TRUE(page.movements()->correctCredit(creditId, QStringLiteral("30"), QStringLiteral("Erreur")));
    ASSERT_TRUE(messages.count() == 2 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.last().first().toString(), "Correction impossible.");
    page.actions()->collect();
    // Read without waiting: collect() refuses an inactive customer before it returns, and the
    // sheet stays closed.
    EXPECT_EQ(messages.last().first().toString(), "Ce client est desactive. Reactivez-le avant d encaisser.");
    EXPECT_FALSE(page.collection()->isOpen());
}

TEST_F(CustomerAccountDetailPageModelTest, ATicketShowsItsOrderOnlyWhenThisDeviceListsIt)
{
    addMovement(orders::CustomerAccountMovementType::debit, 25, QStringLiteral("table_7"));
    ASSERT_TRUE(waitFor([&] { return page.tickets()->open()->rows().size() == 1; }));
    auto row = page.tickets()->open()->rows().first();
    EXPECT_EQ(row.value("subtitle").toString(), "Reste 25.00 EUR - Detail non charge sur cet appareil");
    auto details = page.tickets()->ticketDetails(row.value("id").toString());
    EXPECT_FALSE(details.value("hasOrder").toBool());
    EXPECT_TRUE(details.value("text").toString().contains("pas encore charge sur cet appareil"));
    EXPECT_TRUE(details.value("shareText").toString().startsWith("table_7\n\nType : Compte client\n"));

    // The page updates its rows within this call, so no wait follows. The row is a copy, though,
    // and has to be fetched again to show the order's summary.
    page.tickets()->setOrders({customerstest::quotableOrder(QStringLiteral("table_7"))});
    row = page.tickets()->open()->rows().first();
    EXPECT_EQ(row.value("subtitle").toString(), "Reste 25.00 EUR - 1 ligne(s) - 25.00 EUR");
    details = page.tickets()->ticketDetails(row.value("id").toString());
    EXPECT_TRUE(details.value("hasOrder").toBool());
    EXPECT_EQ(details.value("lines").toList().size(), 1);
    // The expected subject is built by the payment feature's own service for the same order, so
    // the two places have to word it alike.
    EXPECT_EQ(details.value("subject").toString(), payment::OrdersShareService().buildShareSubject(
                                                       customerstest::quotableOrder(QStringLiteral("table_7"))));
    EXPECT_TRUE(details.value("shareText").toString().contains("Menu banquet 1"));
}

// A ticket charged in full to the account is closed as it is charged: its detail comes from
// the closed orders this device follows, not from the open tables alone.
TEST_F(CustomerAccountDetailPageModelTest, ATicketClosedOnTheAccountShowsItsOrder)
{
    auto closed = customerstest::quotableOrder(QStringLiteral("table_9"));
    closed.isOpen = false;
    closed.isClosed = true;
    closedOrders = {closed};
    // The page was already opened in SetUp, so the provider is invalidated for the new list of
    // closed orders to be taken up.
    container.invalidate(orders::recentClosedRoomTablesProvider);
    addMovement(orders::CustomerAccountMovementType::debit, 25, QStringLiteral("table_9"));
    ASSERT_TRUE(waitFor([&] { return page.tickets()->open()->rows().size() == 1; }));
    const auto row = page.tickets()->open()->rows().first();
    EXPECT_EQ(row.value("subtitle").toString(), "Reste 25.00 EUR - 1 ligne(s) - 25.00 EUR");
    const auto details = page.tickets()->ticketDetails(row.value("id").toString());
    EXPECT_TRUE(details.value("hasOrder").toBool());
    EXPECT_EQ(details.value("lines").toList().size(), 1);
    EXPECT_TRUE(details.value("shareText").toString().contains("Menu banquet 1"));
}

// The desktop's share layer copies to the clipboard: each text says it was copied.
TEST_F(CustomerAccountDetailPageModelTest, TextsTheShareLayerOnlyCopiedSaySo)
{
    plugins::ClipboardSharePlugin desktop;
    container.overrideWithValue(payment::sharePluginProvider, static_cast<plugins::SharePlugin *>(&desktop));
    addMovement(orders::CustomerAccountMovementType::debit, 25, QStringLiteral("table_7"));
    ASSERT_TRUE(waitFor([&] { return page.tickets()->open()->rows().size() == 1; }));
    // Created after the wait, so it holds just the messages of the two shares below, in the order
    // they are made.
    QSignalSpy messages(&page, &CustomerAccountDetailPageModel::messageRequested);

    page.actions()->shareStatement();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Releve client")) << QGuiApplication::clipboard()->text().toStdString();
    page.tickets()->shareTicket(page.tickets()->open()->rows().first().value("id").toString());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("table_7\n"));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.at(0).first().toString(), "Releve copie dans le presse-papiers.");
    EXPECT_EQ(messages.at(1).first().toString(), "Ticket copie dans le presse-papiers.");
}

namespace {

// A customer of nearly seven years, 5,001 movements: each day a ticket of 10 at noon and, for
// the first 2,465 days, a payment of 10 in the evening, plus one debit of 5 without a ticket on
// the first day. 705.00 is due: the 70 newest tickets in full and 5 of day 2464.
class AccountOfManyDaysTest : public ::testing::Test, protected customerstest::CustomerStoreFixture {
protected:
    static constexpr int days = 2535;
    // Payments stop 70 days before the tickets do. They total 24650: 5 goes to the debit without a
    // ticket, 24640 to days 0 to 2463, and the last 5 to half of day 2464.
    static constexpr int paidDays = 2465;

    void SetUp() override
    {
        // Has to come before a page is opened, so that the page's reads go through the counting
        // store. The seeding below writes through test.store directly and stays out of the counts.
        container.overrideWithValue(orders::customerAccountsRepositoryProvider, counted);
        const QString id = QStringLiteral("regulier");
        orders::CustomerAccount account;
        account.displayName = QStringLiteral("Client regulier");
        docdb::WriteBatch years;
        years.set(repository->customerPath(id), account.toMap());
        const QDateTime first(QDate(2018, 1, 1), QTime(12, 0), Qt::LocalTime);
        // The movement is taken by value because the customer id is filled in here. Entries that
        // name no type are debits, the default.
        const auto add = [&](const QString &movementId, orders::CustomerAccountMovement movement) {
            movement.customerId = id;
            years.set(repository->movementsPath(id) + QLatin1Char('/') + movementId, movement.toMap());
        };
        add(QStringLiteral("frais"), {.amount = 5, .label = QStringLiteral("Frais"), .createdAt = first});
        for (int day = 0; day < days; ++day) {
            add(QStringLiteral("d%1").arg(day), {.amount = 10, .label = QStringLiteral("Ticket"),
                                                 .ticketId = QStringLiteral("table_%1").arg(day),
                                                 .ticketLabel = QStringLiteral("T %1").arg(day),
                                                 .createdAt = first.addDays(day)});
            // Eight hours after noon puts the payment after its day's ticket, so newest first
            // lists the payment above the ticket.
            if (day < paidDays)
                add(QStringLiteral("c%1").arg(day), {.type = orders::CustomerAccountMovementType::credit, .amount = 10,
                                                     .label = QStringLiteral("Encaissement compte client"),
                                                     .createdAt = first.addDays(day).addSecs(8 * 3600)});
        }
        // Everything goes in as a single batch, so the history is complete before any page starts
        // to listen.
        runTask(test.store->commit(years));
        customerId = id;
    }
    std::unique_ptr<CustomerAccountDetailPageModel> open()
    {
        auto page = std::make_unique<CustomerAccountDetailPageModel>();
        page->setScope(&scope);
        page->setCustomerId(customerId);
        // The newest page holds 50 tickets, all still due.
        EXPECT_TRUE(waitFor([&] { return page->state() == CustomerAccountDetailPageModel::LoadState::Data && page->tickets()->open()->rows().size() == 50; }));
        return page;
    }
    // The balance of every movement stored, read whole beside the page.
    QString balanceOfEveryMovement() const
    {
        // Goes to test.store itself, so this full read does not show up in the counters the tests
        // check.
        const auto every = runTask(test.store->getQuery(docdb::Query{repository->movementsPath(customerId)}, docdb::Source::Server));
        QList<orders::CustomerAccountMovement> movements;
        for (const auto &doc : every.docs)
            movements << orders::CustomerAccountMovement::fromMap(doc.id(), doc.data);
        return QString::number(orders::customerAccountBalance(movements), 'f', 2) + QStringLiteral(" EUR");
    }
    static QStringList statementLines(CustomerAccountDetailPageModel &page)
    {
        return runTask(page.actions()->wholeStatementText()).split(QLatin1Char('\n'));
    }

    // Members are initialised in declaration order: this store has to exist before the repository
    // built on it below.
    std::shared_ptr<testsupport::CountingReadsStore> counting =
        std::make_shared<testsupport::CountingReadsStore>(test.store, QStringLiteral("movements"));
    std::shared_ptr<orders::CustomerAccountsRepository> counted =
        std::make_shared<orders::CustomerAccountsRepository>(counting, QStringLiteral("resto-1"), clock);
    QString customerId;
};

} // namespace

TEST_F(AccountOfManyDaysTest, ThePageReadsItsNewestMovementsAndCountsTheBalanceOverAllOfThem)
{
    const auto page = open();
    // The newest page only, whatever the tickets still due; the totals in one count.
    EXPECT_EQ(counting->largest, CustomerAccountDetailPageModel::kMovementsPage);
    // The sum equals exactly one page, which leaves no room for a second read of the same
    // movements.
    EXPECT_EQ(counting->answered + counting->heard, CustomerAccountDetailPageModel::kMovementsPage);
    EXPECT_EQ(counting->aggregated, 1);
    // 2535 tickets of 10 and the debit of 5 make 25355; 2465 payments of 10 make 24650; the
    // difference is 705.
    EXPECT_EQ(page->figures()->debitText(), "25355.00 EUR");
    EXPECT_EQ(page->figures()->creditText(), "24650.00 EUR");
    EXPECT_EQ(page->figures()->balanceText(), "705.00 EUR");
    EXPECT_EQ(page->figures()->balanceText(), balanceOfEveryMovement());
    // The statement names every ticket due: the debits are read then, as far as the amount due reaches.
    counting->reset();
    QStringList lines = statementLines(*page);
    EXPECT_EQ(lines.at(3), "Reste a payer : 705.00 EUR");
    // Six lines come before the tickets, then 70 tickets due in full and the partly paid one,
    // newest first.
    ASSERT_EQ(lines.size(), 6 + 71);
    EXPECT_EQ(lines.at(6), "T 2534 : 10.00 EUR");
    EXPECT_EQ(lines.last(), "T 2464 : 5.00 EUR");
    // A page of 50 debits covers 500.00 of the 705.00 due, so the read grows to two pages, worth
    // 1000.00, and stops there.
    EXPECT_EQ(counting->largest, 2 * CustomerAccountDetailPageModel::kMovementsPage);
    EXPECT_EQ(page->movements()->journal()->rows().size(), page->movements()->movementsLimit());
    EXPECT_TRUE(page->movements()->hasMore());

    // Older movements a page at a time, as the lists scroll to their end.
    const int shown = page->movements()->journal()->rows().size();
    page->movements()->loadMore();
    // With pages of 50 the journal grows to 100 rows: the 70 newest tickets, then 30 rows for days
    // 2464 to 2450. Those hold 15 tickets, of which day 2464's is still due, leaving 14 settled.
    ASSERT_TRUE(waitFor([&] { return page->movements()->journal()->rows().size() == shown + CustomerAccountDetailPageModel::kMovementsPage; }));
    // Below the 70 newest days' tickets, a day is a payment and a ticket; day 2464's is still due.
    EXPECT_EQ(page->tickets()->settled()->rows().size(), (page->movements()->journal()->rows().size() - 70) / 2 - 1);
    EXPECT_EQ(counting->largest, shown + CustomerAccountDetailPageModel::kMovementsPage);
}

TEST_F(AccountOfManyDaysTest, AMovementFromAnotherDeviceMovesTheCountedBalance)
{
    const auto page = open();
    // Another device on the same file: its own store object, its own repository.
    auto otherStore = std::make_shared<docdb::SqliteDocumentStore>(test.dir.filePath(QStringLiteral("store.sqlite")));
    orders::CustomerAccountsRepository other(otherStore, QStringLiteral("resto-1"), clock);
    // Clears what opening the page cost, so the limit checked at the end covers the updates and
    // statements alone.
    counting->reset();

    // A payment settles the partly paid ticket.
    runTask(other.addCredit(customerId, 5, QStringLiteral("cash"), QStringLiteral("Especes"), {}));
    ASSERT_TRUE(waitFor([&] { return page->figures()->balanceText() == "700.00 EUR"; }));
    // The 5 just paid was all that day 2464 still owed, so its line leaves the statement and day
    // 2465 becomes the last.
    EXPECT_EQ(statementLines(*page).size(), 6 + 70);
    EXPECT_EQ(page->figures()->creditText(), "24655.00 EUR");
    EXPECT_EQ(page->figures()->balanceText(), balanceOfEveryMovement());
    EXPECT_EQ(statementLines(*page).last(), "T 2465 : 10.00 EUR");

    // A correction of the oldest payment, far below the pages read, is heard as well.
    auto oldest = orders::CustomerAccountMovement::fromMap(
        QStringLiteral("c0"), runTask(otherStore->getDocument(repository->movementsPath(customerId) + QStringLiteral("/c0"))).data);
    oldest.customerId = customerId;
    // The 4 is the corrected amount, not the difference. The payment of 10 loses 6, so the balance
    // goes from 700.00 to 706.00 and day 2464's ticket is due again, for 6.00.
    runTask(other.addCreditAmountCorrection(oldest, 4, QStringLiteral("erreur de saisie")));
    ASSERT_TRUE(waitFor([&] { return page->figures()->balanceText() == "706.00 EUR"; }));
    EXPECT_EQ(page->figures()->balanceText(), balanceOfEveryMovement());
    EXPECT_EQ(statementLines(*page).size(), 6 + 71);
    // Even a change to the oldest payment is absorbed by the recount, without reading the history
    // down to it.
    EXPECT_LE(counting->largest, 2 * CustomerAccountDetailPageModel::kMovementsPage);
}

TEST_F(AccountOfManyDaysTest, OfflineThePageSaysTheBalanceWaitsForTheServer)
{
    // Set after SetUp has stored the account and before the page exists, so the page's first reads
    // already fail.
    test.store->failDefaultReadsWith = docdb::codes::unavailable;
    // Built by hand because open() waits for loaded data, which this page does not reach.
    auto page = std::make_unique<CustomerAccountDetailPageModel>();
    page->setScope(&scope);
    page->setCustomerId(customerId);
    ASSERT_TRUE(waitFor([&] { return page->state() == CustomerAccountDetailPageModel::LoadState::Error; }));
    EXPECT_TRUE(page->errorText().startsWith("Solde indisponible hors ligne")) << page->errorText().toStdString();
}
