#include "features/customers/presentation/customer_account_detail_page_model.h"
#include "features/payment/presentation/customer_account_form_model.h"

#include "support/run_task.h"
#include "tests/features/customers/presentation/customer_store_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace customers;
using testsupport::runTask;

namespace {

// The detail page over a real customer store, fed by the application's providers.
class CustomerAccountDetailPageModelTest : public ::testing::Test, protected customerstest::CustomerStoreFixture {
protected:
    void SetUp() override
    {
        orders::CustomerAccount customer;
        customer.lastName = QStringLiteral("Dupont");
        customer.phone = QStringLiteral("0600000000");
        stored = runTask(repository->createCustomer(customer));
        page.setScope(&scope);
        page.setCustomerId(stored.id);
        ASSERT_TRUE(waitFor([&] { return page.state() == "data" && !page.title().isEmpty(); }));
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
        movement.createdAt = clock->now().addSecs(++movements);
        runTask(test.store->set(repository->movementsPath(stored.id) + QStringLiteral("/m%1").arg(movements),
                                movement.toMap()));
    }
    CustomerAccountDetailPageModel page;
    orders::CustomerAccount stored;
    int movements = 0;
};

} // namespace

TEST_F(CustomerAccountDetailPageModelTest, ASecondEditStartsFromTheFirstOne)
{
    QSignalSpy messages(&page, &CustomerAccountDetailPageModel::messageRequested);
    payment::CustomerAccountFormModel first;
    page.fillEditForm(&first);
    EXPECT_TRUE(first.editMode());
    first.setProperty("email", QStringLiteral("dupont@example.fr"));
    page.editCustomer(&first);
    ASSERT_TRUE(messages.count() == 1 || messages.wait(5000));
    EXPECT_EQ(messages.first().first().toString(), "Client modifie.");
    ASSERT_TRUE(waitFor([&] { return page.situation().size() == 3; })); // name, phone, e-mail

    // The second edit opens on the first one's values, so saving it loses nothing.
    payment::CustomerAccountFormModel second;
    page.fillEditForm(&second);
    EXPECT_EQ(second.property("email").toString(), "dupont@example.fr");
    second.setProperty("lastName", QStringLiteral("Durand"));
    page.editCustomer(&second);
    ASSERT_TRUE(waitFor([&] { return page.title() == "Durand"; }));
    const auto customers = runTask(repository->readCustomers());
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers.first().email, "dupont@example.fr");
    EXPECT_EQ(customers.first().phone, "0600000000");
}

TEST_F(CustomerAccountDetailPageModelTest, TabsFiguresAndDeactivation)
{
    EXPECT_EQ(page.balanceText(), "0.00 EUR");
    EXPECT_TRUE(page.openTickets().isEmpty());
    addMovement(orders::CustomerAccountMovementType::debit, 30, QStringLiteral("T1"));
    addMovement(orders::CustomerAccountMovementType::debit, 20, QStringLiteral("T2"));
    addMovement(orders::CustomerAccountMovementType::credit, 35, {});
    ASSERT_TRUE(waitFor([&] { return page.journal().size() == 3; }));
    EXPECT_EQ(page.debitText(), "50.00 EUR");
    EXPECT_EQ(page.creditText(), "35.00 EUR");
    EXPECT_EQ(page.balanceText(), "15.00 EUR");
    ASSERT_EQ(page.openTickets().size(), 1);
    const auto open = page.openTickets().first().toMap();
    EXPECT_EQ(open.value("title").toString(), "T2");
    EXPECT_TRUE(open.value("subtitle").toString().startsWith("Reste 15.00 EUR - "));
    ASSERT_EQ(page.settledTickets().size(), 1);
    EXPECT_EQ(page.credits().size(), 1);
    EXPECT_EQ(page.credits().first().toMap().value("amount").toString(), "-35.00 EUR");
    EXPECT_TRUE(page.ticketDetails(open.value("index").toInt())
                    .value("shareText")
                    .toString()
                    .endsWith("Statut : Sur compte\nReste a payer : 15.00 EUR"));

    QSignalSpy closing(&page, &CustomerAccountDetailPageModel::closeRequested);
    page.deactivate();
    ASSERT_TRUE(closing.count() == 1 || closing.wait(5000));
    ASSERT_TRUE(waitFor([&] { return !page.active(); }));
}
