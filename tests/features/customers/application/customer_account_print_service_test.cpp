/*
 * Sends customer account receipts and statements through a print queue to a local listener
 * standing in for the cash-register printer, then inspects the bytes received. The service's
 * returned message tells whether a ticket was sent or recognised as already printed. What
 * identifies a receipt is its movement, so equal amounts may print twice but one movement may not.
 */
#include "features/customers/application/customer_account_print_service.h"

#include "support/run_task.h"
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include <gtest/gtest.h>

using namespace customers;
using testsupport::runTask;

namespace {

// The service over a real print queue, the cash-register printer a local TCP listener.
class CustomerAccountPrintServiceTest : public printingtest::PrintQueueFixture {
protected:
    // The queue device comes first, since both the printer configuration and the service are built
    // on it.
    void SetUp() override
    {
        device = std::make_unique<printingtest::QueueDevice>(makeQueueDevice());
        configureNetworkPrinter(*device, printing::PrinterRole::caisse, caisse);
        service = std::make_unique<CustomerAccountPrintService>(
            CustomerAccountPrintService::Collaborators{device->queue, device->settings, m_clock});
        account.id = QStringLiteral("k1");
        account.displayName = QStringLiteral("Mme Dupont");
    }
    // Account, method and amount stay fixed, so the movement id is all that tells two receipts
    // apart.
    QString receipt(const QString &movementId)
    {
        return runTask(service->printCreditReceipt(account, QStringLiteral("Especes"), 50, movementId));
    }

    // Declared first so that it is destroyed last, after the service and the queue that send to
    // it.
    printingtest::LocalPrinterListener caisse;
    std::unique_ptr<printingtest::QueueDevice> device;
    std::unique_ptr<CustomerAccountPrintService> service;
    orders::CustomerAccount account;
};

// Leaves the movement type at its default, which the statement counts as a debit.
orders::CustomerAccountMovement ticketDebit(const QString &ticket, double amount, int day)
{
    orders::CustomerAccountMovement debit;
    debit.amount = amount;
    debit.ticketId = ticket;
    debit.ticketLabel = ticket;
    debit.createdAt = QDateTime(QDate(2025, 3, day), QTime(12, 0));
    return debit;
}

} // namespace

TEST_F(CustomerAccountPrintServiceTest, TwoCreditsOfTheSameAmountPrintTwoReceiptsAndASecondTapNone)
{
    EXPECT_EQ(receipt(QStringLiteral("m1")), "Recu compte client envoye vers la caisse.");
    ASSERT_TRUE(caisse.waitForPayloads(1));
    // The printer's repertoire is upper case.
    EXPECT_TRUE(caisse.receivedPayloads().first().contains("MONTANT : 50.00 EUR"));

    EXPECT_EQ(receipt(QStringLiteral("m1")), "Ticket deja imprime.");
    EXPECT_EQ(receipt(QStringLiteral("m2")), "Recu compte client envoye vers la caisse.");
    ASSERT_TRUE(caisse.waitForPayloads(2));
    // Waiting for two payloads would not reveal a third one arriving late, so the count is checked
    // again after settling.
    settle();
    EXPECT_EQ(caisse.receivedPayloads().size(), 2);
}

TEST_F(CustomerAccountPrintServiceTest, TheStatementPrintsWhatIsStillDueOnce)
{
    orders::CustomerAccountMovement credit;
    credit.type = orders::CustomerAccountMovementType::credit;
    credit.amount = 30;
    // The date decides, not the list order: the credit of 30 pays A's 20 first, then 10 of B's 25,
    // leaving 15.
    const QList<orders::CustomerAccountMovement> movements{credit, ticketDebit("B", 25, 2), ticketDebit("A", 20, 1)};
    EXPECT_EQ(runTask(service->printStatement(account, customerStatementOf(movements))), "Releve client envoye vers la caisse.");
    ASSERT_TRUE(caisse.waitForPayloads(1));
    const QByteArray printed = caisse.receivedPayloads().first();
    EXPECT_TRUE(printed.contains("RESTE A PAYER : 15.00 EUR"));
    EXPECT_TRUE(printed.contains("B : 15.00 EUR"));
    EXPECT_FALSE(printed.contains("A : "));
    // Unchanged movements give the same statement, which is refused as a repeat.
    EXPECT_EQ(runTask(service->printStatement(account, customerStatementOf(movements))), "Ticket deja imprime.");
}
