/*
 * Runs the customer accounts repository against a SQLite document store in a test directory, with
 * a clock that the tests move by hand. Customers, credits and corrections go through the
 * repository, and the results are checked both as returned objects and as the raw maps at the
 * paths the repository gives. Movements of other origins, such as ticket debits, are put straight
 * into the store. The last tests compare counted totals with sums over the movements and follow
 * them across two store objects.
 */
#include "features/orders/data/customer_accounts_repository.h"

#include "support/fake_clock.h"
#include "support/recorder.h"
#include "support/run_task.h"
#include "support/test_store.h"

#include <gtest/gtest.h>

using namespace orders;
using orders::CustomerAccount;
using orders::CustomerAccountMovement;
using testsupport::runTask;

namespace {

class CustomerAccountsRepositoryTest : public ::testing::Test {
protected:
    CustomerAccount create(CustomerAccount account)
    {
        return runTask(repository.createCustomer(std::move(account)));
    }
    // Reads the document straight from the store, so a test sees the fields as written and not as
    // the repository decodes them.
    docdb::Map stored(const QString &path)
    {
        return runTask(test.store->getDocument(path, docdb::Source::Default)).data;
    }
    // Runs the task to its end and gives the message of the CustomerAccountError it threw, or an
    // empty string if it threw nothing. An exception of another type goes through to the test.
    QString failureOf(QCoro::Task<void> task)
    {
        try {
            runTask(std::move(task));
        } catch (const CustomerAccountError &error) {
            return error.message();
        }
        return {};
    }
    // Opens a new watch at each call and takes its latest value, so a call made after a write does
    // not reuse an earlier list.
    QList<CustomerAccountMovement> movementsOf(const QString &customerId)
    {
        testsupport::Recorder<QList<CustomerAccountMovement>> recorder(repository.watchMovements(customerId));
        EXPECT_TRUE(recorder.waitForValue());
        return recorder.values.last();
    }

    // The order of these members matters: the repository is built from the store and the clock, so
    // both have to be initialized before it.
    testsupport::TestStore test;
    // The correction notes print this local time, so 14:07 on 5 March 2025 shows up again in the
    // texts expected below.
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime));
    CustomerAccountsRepository repository{test.store, QStringLiteral("resto-1"), clock};
};

} // namespace

TEST_F(CustomerAccountsRepositoryTest, CreatesAnActiveCustomerWithAResolvedName)
{
    // A name made of spaces counts as no name, and with no other name to fall back on the customer
    // gets the "Client sans nom" text.
    const auto nameless = create({.displayName = QStringLiteral("  ")});
    EXPECT_FALSE(nameless.id.isEmpty());
    const auto map = stored(repository.customerPath(nameless.id));
    EXPECT_EQ(map.value("displayName"), docdb::Value("Client sans nom"));
    EXPECT_EQ(map.value("active"), docdb::Value(true));
    EXPECT_EQ(map.value("createdAt"), map.value("updatedAt"));
    EXPECT_FALSE(map.value("createdAt").isNull());

    // With both a last name and a company name, the last name wins, even for a business account.
    const auto business = create({.type = orders::CustomerAccountType::business,
                                  .lastName = QStringLiteral("Durand"),
                                  .companyName = QStringLiteral("Durand SARL")});
    EXPECT_EQ(business.displayName, "Durand");
}

TEST_F(CustomerAccountsRepositoryTest, AnEditOnAnOldCopyLeavesADeactivationInPlace)
{
    const auto customer = create({.lastName = QStringLiteral("Martin")});
    const auto createdAt = stored(repository.customerPath(customer.id)).value("createdAt");
    runTask(repository.deactivateCustomer(customer.id));

    CustomerAccount edited = customer; // still active in the form's copy
    edited.phone = QStringLiteral("0600000000");
    // A creation date in the edited copy must not reach the store: the stored one is compared with
    // the value read before the edit.
    edited.createdAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    // Without this step the clock would still show the creation time, and updatedAt could not be
    // told apart from createdAt.
    clock->advance(std::chrono::minutes(5));
    runTask(repository.updateCustomer(edited));

    const auto map = stored(repository.customerPath(customer.id));
    EXPECT_EQ(map.value("active"), docdb::Value(false));
    EXPECT_EQ(map.value("createdAt"), createdAt);
    EXPECT_EQ(map.value("phone"), docdb::Value("0600000000"));
    EXPECT_NE(map.value("updatedAt"), createdAt);

    // A blank id has to write nothing. Martin is inactive by now, so an active list that is still
    // empty proves both that no customer was created and that the edit did not reactivate him.
    runTask(repository.updateCustomer({.id = QStringLiteral("  "), .lastName = QStringLiteral("Personne")}));
    EXPECT_TRUE(runTask(repository.readCustomers()).isEmpty());
}

TEST_F(CustomerAccountsRepositoryTest, ListsActiveCustomersByNameAndInactiveOnesLast)
{
    const auto zoe = create({.lastName = QStringLiteral("zoe")});
    create({.lastName = QStringLiteral("Bernard")});
    const auto adam = create({.lastName = QStringLiteral("Adam")});
    // By name Adam would come first. Deactivated, he has to move behind Bernard and zoe in the
    // full list and vanish from the active one.
    runTask(repository.deactivateCustomer(adam.id));

    auto names = [](const QList<CustomerAccount> &customers) {
        QStringList list;
        for (const auto &c : customers)
            list.append(c.displayName);
        return list;
    };
    EXPECT_EQ(names(runTask(repository.readCustomers())), QStringList({"Bernard", "zoe"}));
    testsupport::Recorder<QList<CustomerAccount>> all(repository.watchAllCustomers());
    testsupport::Recorder<QList<CustomerAccount>> active(repository.watchCustomers());
    // Waits on the size rather than on the first value, since a watch may deliver more than once.
    ASSERT_TRUE(all.waitFor([](const auto &list) { return list.size() == 3; }));
    ASSERT_TRUE(active.waitFor([](const auto &list) { return list.size() == 2; }));
    EXPECT_EQ(names(all.values.last()), QStringList({"Bernard", "zoe", "Adam"}));
    EXPECT_EQ(names(active.values.last()), QStringList({"Bernard", "zoe"}));

    // Goes through the watch opened earlier, so the active list has to grow from two to three by
    // itself.
    runTask(repository.reactivateCustomer(adam.id));
    EXPECT_TRUE(active.waitFor([](const auto &list) { return list.size() == 3; }));
    Q_UNUSED(zoe);
}

TEST_F(CustomerAccountsRepositoryTest, CreditsOnlyActiveCustomersAndReturnsTheMovementId)
{
    const auto customer = create({.lastName = QStringLiteral("Martin")});
    const QString first = runTask(repository.addCredit(customer.id, 20.0, "cash", "Especes", "acompte"));
    // Gives the two credits different dates, so that the newest-first order checked below is
    // settled. Their amounts are the same, yet their ids have to differ.
    clock->advance(std::chrono::minutes(1));
    const QString second = runTask(repository.addCredit(customer.id, 20.0, "cash", "Especes", ""));
    EXPECT_NE(first, second);
    const auto movements = movementsOf(customer.id);
    ASSERT_EQ(movements.size(), 2);
    EXPECT_EQ(movements[0].id, second);
    EXPECT_EQ(movements[1].label, "Encaissement compte client");
    EXPECT_EQ(movements[1].type, orders::CustomerAccountMovementType::credit);

    runTask(repository.deactivateCustomer(customer.id));
    // addCredit yields an id while failureOf takes a task without a result, hence the wrapping
    // coroutine. The lambda is a temporary holding captures by reference; that works because
    // failureOf runs the task to its end within the same expression.
    EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> {
                  co_await repository.addCredit(customer.id, 5.0, "cash", "Especes", "");
              }()),
              "Ce client est desactive.");
    EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> {
                  co_await repository.addCredit("inconnu", 5.0, "cash", "Especes", "");
              }()),
              "Compte client introuvable.");
    // Still the two credits from the start: the refused ones left no movement behind.
    EXPECT_EQ(movementsOf(customer.id).size(), 2);
}

TEST_F(CustomerAccountsRepositoryTest, MovementsWithoutADateComeLast)
{
    const auto customer = create({.lastName = QStringLiteral("Martin")});
    // Stored directly because this movement has no createdAt. It is written first and still has to
    // be listed after the dated credit.
    runTask(test.store->set(repository.movementsPath(customer.id) + "/sans-date",
                            docdb::Map{{"type", "debit"}, {"amount", 3.0}}));
    runTask(repository.addCredit(customer.id, 4.0, "cash", "Especes", ""));
    const auto movements = movementsOf(customer.id);
    ASSERT_EQ(movements.size(), 2);
    EXPECT_EQ(movements.last().id, "sans-date");
}

TEST_F(CustomerAccountsRepositoryTest, CorrectionsKeepTheirHistoryAndNoteLines)
{
    const auto customer = create({.lastName = QStringLiteral("Martin")});
    const QString id = runTask(repository.addCredit(customer.id, 53.0, "card", "Carte bancaire", " Avance "));
    auto credit = movementsOf(customer.id).first();

    runTask(repository.addCreditAmountCorrection(credit, 35.80, " erreur de saisie "));
    clock->advance(std::chrono::hours(1));
    // Read again so that the copy handed to the next correction holds 35.80 and the first
    // correction, not the original 53.00.
    credit = movementsOf(customer.id).first();
    runTask(repository.addCreditAmountCorrection(credit, -2.0, "annule"));
    // Within the tolerance of the current amount: nothing more is written.
    runTask(repository.addCreditAmountCorrection(movementsOf(customer.id).first(), 0.00005, "rien"));

    const auto map = stored(repository.movementsPath(customer.id) + "/" + id);
    // The correction asked for -2.0, but an amount below zero is stored as 0.00. The later 0.00005
    // is then so close to it that the count stays at 2.
    EXPECT_EQ(map.value("amount"), docdb::Value(0.0));
    EXPECT_EQ(map.value("correctionCount"), docdb::Value(2));
    EXPECT_EQ(map.value("correctionReason"), docdb::Value("annule"));
    // The original note is trimmed and kept as the first line, and each correction that was
    // written adds a line below with its time, both amounts and the trimmed reason. The clock
    // moved one hour between them, hence 14:07 and 15:07.
    EXPECT_EQ(map.value("note").toString(),
              "Avance\n"
              "Correction 05/03/2025 14:07 : 53.00 EUR vers 35.80 EUR - erreur de saisie\n"
              "Correction 05/03/2025 15:07 : 35.80 EUR vers 0.00 EUR - annule");
    const auto history = map.value("correctionHistory").toArray();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].toMap().value("fromAmount"), docdb::Value(53.0));
    EXPECT_EQ(history[1].toMap().value("toAmount"), docdb::Value(0.0));
}

TEST_F(CustomerAccountsRepositoryTest, CorrectionChecksComeFirst)
{
    const auto customer = create({.lastName = QStringLiteral("Martin")});
    runTask(repository.addCredit(customer.id, 10.0, "cash", "Especes", ""));
    const auto credit = movementsOf(customer.id).first();
    EXPECT_EQ(failureOf(repository.addCreditAmountCorrection(credit, 5.0, "  ")), "Motif de correction obligatoire.");

    // Only the id is changed, so the copy still carries the credit's type. The refusal therefore
    // cannot rest on the type of the object passed in.
    auto debit = credit;
    debit.id = QStringLiteral("ticket_t1_p1");
    runTask(test.store->set(repository.movementsPath(customer.id) + "/ticket_t1_p1",
                            docdb::Map{{"type", "debit"}, {"amount", 10.0}}));
    EXPECT_EQ(failureOf(repository.addCreditAmountCorrection(debit, 5.0, "x")),
              "Seuls les reglements peuvent etre corriges.");
    // With a valid reason but no stored document under the id, the answer is that the payment was
    // not found.
    debit.id = QStringLiteral("absent");
    EXPECT_EQ(failureOf(repository.addCreditAmountCorrection(debit, 5.0, "x")), "Reglement introuvable.");
}

// The totals the store counts equal those of every movement read whole, whatever was written:
// ticket debits, debits without a ticket (and one stored before ticketId was written),
// credits, a credit corrected down and to a negative amount.
TEST_F(CustomerAccountsRepositoryTest, CountedTotalsEqualThoseOfEveryMovement)
{
    const auto customer = create({.displayName = QStringLiteral("Dupont")});
    const QString movements = repository.movementsPath(customer.id);
    // Writes the movement map directly. No type is given, so it relies on the default type of a
    // movement being a debit.
    const auto debit = [&](const QString &id, double amount, const QString &ticket) {
        runTask(test.store->set(movements + QLatin1Char('/') + id,
                                CustomerAccountMovement{.customerId = customer.id, .amount = amount, .ticketId = ticket,
                                                        .createdAt = clock->now()}
                                    .toMap()));
    };
    // Compares the totals from readTotals with those computed from the full list of movements, and
    // returns the former for further checks. The step text names the stage at which a difference
    // appeared.
    const auto totalsAgree = [&](const char *step) {
        const auto counted = runTask(repository.readTotals(customer.id));
        const auto whole = orders::CustomerAccountTotals::of(movementsOf(customer.id));
        EXPECT_DOUBLE_EQ(counted.debitTotal, whole.debitTotal) << step;
        EXPECT_DOUBLE_EQ(counted.creditTotal, whole.creditTotal) << step;
        EXPECT_DOUBLE_EQ(counted.ticketlessDebitTotal, whole.ticketlessDebitTotal) << step;
        EXPECT_EQ(counted.movementCount, whole.movementCount) << step;
        return counted;
    };

    EXPECT_EQ(totalsAgree("no movement"), orders::CustomerAccountTotals{});
    debit(QStringLiteral("t1"), 12.5, QStringLiteral("table_1"));
    debit(QStringLiteral("t2"), 7.25, QStringLiteral("table_2"));
    debit(QStringLiteral("fees"), 3, QString());
    // Has no ticketId key at all and a whole number as amount. It has to count as a debit without
    // a ticket, just like the one above whose ticket id is empty.
    runTask(test.store->set(movements + QStringLiteral("/old"),
                            docdb::Map{{QStringLiteral("type"), QStringLiteral("debit")}, {QStringLiteral("amount"), 2}}));
    totalsAgree("debits");
    const QString credit = runTask(repository.addCredit(customer.id, 10, QStringLiteral("cash"), QStringLiteral("Especes"), {}));
    runTask(repository.addCredit(customer.id, 4, QStringLiteral("cash"), QStringLiteral("Especes"), {}));
    const auto afterCredits = totalsAgree("credits");
    // Debits of 24.75 less credits of 14 leave 10.75.
    EXPECT_DOUBLE_EQ(afterCredits.balance(), 12.5 + 7.25 + 3 + 2 - 14);
    // Credits cover the debits without a ticket first: 5 of the 14 go to those, and the other 9
    // reduce the ticket debits from 19.75 to 10.75.
    EXPECT_DOUBLE_EQ(afterCredits.openTicketTotal(), 12.5 + 7.25 - (14 - 5));

    auto corrected = CustomerAccountMovement::fromMap(credit, stored(movements + QLatin1Char('/') + credit));
    runTask(repository.addCreditAmountCorrection(corrected, 6, QStringLiteral("erreur")));
    // The first credit went from 10 to 6 and the second is still 4, so the credit total is 10 and
    // not 14.
    EXPECT_DOUBLE_EQ(totalsAgree("corrected").creditTotal, 10);
    corrected = CustomerAccountMovement::fromMap(credit, stored(movements + QLatin1Char('/') + credit));
    runTask(repository.addCreditAmountCorrection(corrected, -1, QStringLiteral("annule")));
    totalsAgree("corrected below zero");
}

// The followed totals move with a movement written by another store object on the same file
// (another device), and with a correction.
TEST_F(CustomerAccountsRepositoryTest, FollowedTotalsMoveWithEveryMovement)
{
    const auto customer = create({.displayName = QStringLiteral("Dupont")});
    // The watch is open before the other store writes, so the values awaited below have to arrive
    // as updates.
    testsupport::Recorder<orders::CustomerAccountTotals> totals(repository.watchTotals(customer.id));
    ASSERT_TRUE(totals.waitForValue());
    EXPECT_DOUBLE_EQ(totals.values.last().balance(), 0);

    // A second store object on the same file shares no memory with the first, so the watch has to
    // notice a change it did not make itself.
    auto otherStore = std::make_shared<docdb::SqliteDocumentStore>(test.dir.filePath(QStringLiteral("store.sqlite")));
    CustomerAccountsRepository other(otherStore, QStringLiteral("resto-1"), clock);
    const QString credit = runTask(other.addCredit(customer.id, 8, QStringLiteral("cash"), QStringLiteral("Especes"), {}));
    ASSERT_TRUE(totals.waitFor([](const auto &t) { return t.creditTotal == 8; }));

    const auto movement = CustomerAccountMovement::fromMap(
        credit, stored(repository.movementsPath(customer.id) + QLatin1Char('/') + credit));
    runTask(other.addCreditAmountCorrection(movement, 5.5, QStringLiteral("erreur")));
    ASSERT_TRUE(totals.waitFor([](const auto &t) { return t.creditTotal == 5.5; }));
    // With no debit, the balance is 0 less the corrected credit of 5.5: a negative balance is
    // money in the customer's favour.
    EXPECT_DOUBLE_EQ(totals.values.last().balance(), -5.5);
}
