/*
 * Runs the accounts list model over a customer store kept in an embedded file and checks which
 * accounts it lists, how many it listens to and what balance text each row carries. Accounts and
 * movements are mostly written behind the model's back, through the fixture's repository and
 * store, so the tests wait for the rows to catch up before they compare. Search and visibility
 * changes are checked straight after the call, because they filter accounts already loaded. The
 * read-counting test builds its own fixture, as it must replace the repository provider before the
 * model receives its scope.
 */
#include "features/customers/presentation/customer_accounts_page_model.h"

#include "support/run_task.h"
#include "tests/features/customers/presentation/customer_store_fixture.h"
#include "tests/support/counting_reads_store.h"
#include "tests/support/wait_limit.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace customers;
using testsupport::runTask;

namespace {

// The page over a real customer store, fed by the application's providers.
class CustomerAccountsPageModelTest : public ::testing::Test, protected customerstest::CustomerStoreFixture {
protected:
    void SetUp() override
    {
        page.setScope(&scope);
    }
    // Returns the stored account's id. An inactive account takes two calls: it is created first,
    // then deactivated by that id.
    QString create(const QString &name, bool active = true)
    {
        orders::CustomerAccount customer;
        customer.displayName = name;
        customer.lastName = name;
        const auto stored = runTask(repository->createCustomer(customer));
        if (!active)
            runTask(repository->deactivateCustomer(stored.id));
        return stored.id;
    }
    // Writes the document straight to the store. The counter runs across accounts within a test
    // (d1, d2, ...), so a second debit cannot overwrite the first. A positive amount is money
    // owed.
    void debit(const QString &customerId, double amount)
    {
        orders::CustomerAccountMovement movement;
        movement.customerId = customerId;
        movement.amount = amount;
        movement.createdAt = clock->now();
        runTask(test.store->set(repository->movementsPath(customerId) + QStringLiteral("/d%1").arg(++debits),
                                movement.toMap()));
    }
    // Returns a copy, so a kept row does not follow later changes. An absent name gives an empty
    // map, whose values equal no expected text, which lets waitFor keep polling until the row
    // appears.
    QVariantMap row(const QString &name) const
    {
        for (const auto &listed : page.rows()->rows())
            if (listed.value("displayName") == name)
                return listed;
        return {};
    }
    CustomerAccountsPageModel page;
    int debits = 0;
};

} // namespace

TEST_F(CustomerAccountsPageModelTest, BalancesFollowTheMovementsOfTheShownAccountsOnly)
{
    // The empty text is compared once loading has ended, since a list still loading has no rows
    // either.
    ASSERT_TRUE(waitFor([&] { return page.state() == CustomerAccountsPageModel::LoadState::List; }));
    EXPECT_EQ(page.rows()->rowCount(), 0);
    EXPECT_EQ(page.emptyText(), "Aucun client actif.");

    const QString owing = create(QStringLiteral("Dupont"));
    const QString credited = create(QStringLiteral("Martin"));
    create(QStringLiteral("Ancien"), false);
    ASSERT_TRUE(waitFor([&] { return page.rows()->rowCount() == 2; }));
    // Three accounts are stored, but the deactivated one is hidden and gets no listener.
    EXPECT_EQ(page.movementListeners(), 2);

    debit(owing, 12.5);
    runTask(repository->addCredit(credited, 3, QStringLiteral("cash"), QStringLiteral("Especes"), QString()));
    ASSERT_TRUE(waitFor([&] { return row("Dupont").value("balanceChip") == "Du 12.50 EUR"; }));
    ASSERT_TRUE(waitFor([&] { return row("Martin").value("balanceChip") == "Credit 3.00 EUR"; }));
    EXPECT_EQ(row("Dupont").value("balanceTone").toInt(), int(customers::CustomerBalanceTone::owed));
    EXPECT_EQ(row("Martin").value("balanceTone").toInt(), int(customers::CustomerBalanceTone::credit));

    // The search ignores case and outer spaces, so " dupont " finds Dupont. The hidden account's
    // listener is dropped: 2 becomes 1.
    page.setSearchText(QStringLiteral(" dupont "));
    EXPECT_EQ(page.rows()->rowCount(), 1);
    EXPECT_EQ(page.movementListeners(), 1);

    page.setSearchText(QString());
    // Visibility 1 lists the deactivated accounts alone and 2 lists both kinds, here 2 active + 1
    // inactive = 3.
    page.setVisibility(1);
    ASSERT_EQ(page.rows()->rowCount(), 1);
    const auto inactive = row("Ancien");
    EXPECT_TRUE(inactive.value("inactive").toBool());
    // With no movement there is no balance to show, so the chip stays empty.
    EXPECT_TRUE(inactive.value("balanceChip").toString().isEmpty());
    EXPECT_EQ(inactive.value("subtitle").toString(), "Particulier - Desactive");
    page.setVisibility(2);
    EXPECT_EQ(page.rows()->rowCount(), 3);
    EXPECT_EQ(page.movementListeners(), 3);
}

TEST_F(CustomerAccountsPageModelTest, AjouterClientStoresTheFormsAccountAndSaysSo)
{
    QSignalSpy messages(&page, &CustomerAccountsPageModel::messageRequested);
    QObject form;
    page.addCustomer(&form); // no name: nothing stored
    form.setProperty("lastName", QStringLiteral("Roux"));
    form.setProperty("firstName", QStringLiteral("Lea"));
    page.addCustomer(&form);
    // The count is tested first because wait() reports new emissions and would time out on a
    // message that had already arrived.
    ASSERT_TRUE(messages.count() == 1 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.first().first().toString(), "Client ajoute : Roux Lea");
    ASSERT_TRUE(waitFor([&] { return page.rows()->rowCount() == 1; }));
    // One stored account also proves that the blank form left nothing behind.
    EXPECT_EQ(runTask(repository->readCustomers()).size(), 1);
}

// A card's balance is counted by the store: the list reads none of an account's movements.
TEST(CustomerAccountsPageReads, ABalanceIsCountedNotSummedFromEveryMovement)
{
    customerstest::CustomerStoreFixture store;
    // The counter wraps the same underlying store, so documents written through the fixture's own
    // repository are visible to the model without being counted.
    auto counting = std::make_shared<testsupport::CountingReadsStore>(store.test.store, QStringLiteral("movements"));
    store.container.overrideWithValue(
        orders::customerAccountsRepositoryProvider,
        std::make_shared<orders::CustomerAccountsRepository>(counting, QStringLiteral("resto-1"), store.clock));
    const auto regular = runTask(store.repository->createCustomer({.displayName = QStringLiteral("Habitue")}));
    // 300 debits of 1.5, dated from 400 to 101 days back, go in as one commit and add up to
    // 450.00.
    docdb::WriteBatch years;
    for (int i = 0; i < 300; ++i)
        years.set(store.repository->movementsPath(regular.id) + QStringLiteral("/d%1").arg(i),
                  orders::CustomerAccountMovement{.customerId = regular.id, .amount = 1.5,
                                                  .createdAt = store.clock->now().addDays(-400 + i)}
                      .toMap());
    runTask(store.test.store->commit(years));

    CustomerAccountsPageModel model;
    model.setScope(&store.scope);
    ASSERT_TRUE(store.waitFor([&] {
        const auto &rows = model.rows()->rows();
        return rows.size() == 1 && rows.at(0).value("balanceChip") == "Du 450.00 EUR";
    }));
    // The two read counters must stay at zero while the aggregate counter moves, otherwise opening
    // the list would cost one read for each old movement.
    EXPECT_EQ(counting->answered + counting->heard, 0);
    EXPECT_GT(counting->aggregated, 0);
}
