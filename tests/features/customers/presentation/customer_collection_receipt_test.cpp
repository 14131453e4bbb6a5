/*
 * Checks that collecting a debt and printing its receipt are separate steps, and that printing
 * twice for one movement gives one ticket. SetUp leaves an account owing 42.50; the test then goes
 * through the dialog request, its answer, the receipt offer and the print in that order. It waits
 * on signals between steps, as the store and the printer answer asynchronously. The paper is
 * judged from the bytes the listener received, decoded back into a listing.
 */
#include "features/customers/application/customer_account_print_service.h"
#include "features/customers/presentation/customer_account_detail_page_model.h"

#include "support/run_task.h"
#include "tests/features/customers/presentation/customer_store_fixture.h"
#include "tests/features/printing/jobs_support/print_queue_fixture.h"
#include "tests/features/printing/support/escpos_decoder.h"
#include "tests/support/wait_limit.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace customers;
using testsupport::runTask;

namespace {

// "Encaisser" then "Imprimer recu" on the account page, through a real print queue to the
// cash-register printer, a local TCP listener.
class CustomerCollectionReceiptTest : public printingtest::PrintQueueFixture,
                                      protected customerstest::CustomerStoreFixture {
protected:
    void SetUp() override
    {
        device = std::make_unique<printingtest::QueueDevice>(makeQueueDevice());
        configureNetworkPrinter(*device, printing::PrinterRole::caisse, caisse);
        // The print service is replaced before the page gets its scope, so the page resolves the
        // one bound to this test's queue.
        container.overrideWithValue(customerAccountPrintServiceProvider,
                                    std::make_shared<CustomerAccountPrintService>(CustomerAccountPrintService::Collaborators{
                                        device->queue, device->settings, m_clock}));

        orders::CustomerAccount customer;
        customer.lastName = QStringLiteral("Dupont");
        stored = runTask(repository->createCustomer(customer));
        orders::CustomerAccountMovement debit;
        debit.customerId = stored.id;
        debit.amount = 42.5;
        debit.ticketId = QStringLiteral("T1");
        debit.createdAt = clock->now();
        writeMovement(QStringLiteral("m1"), debit);
        page.setScope(&scope);
        page.setCustomerId(stored.id);
        // The receipt is expected to carry 42.50, so the balance must have reached the page first.
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(waitFor([&] { return page.figures()->balanceText() == "42.50 EUR"; }));
    }

    // Members are destroyed in reverse order: the page goes first, then the device with its queue,
    // and the listener last.
    printingtest::LocalPrinterListener caisse;
    std::unique_ptr<printingtest::QueueDevice> device;
    CustomerAccountDetailPageModel page;
    orders::CustomerAccount stored;
};

} // namespace

TEST_F(CustomerCollectionReceiptTest, TheReceiptReachesTheCaisseOnceWithTheCollectedAmount)
{
    auto *collection = page.collection();
    QSignalSpy dialogs(collection->dialogs(), &CustomerCollectionDialogChannel::dialogRequested);
    QSignalSpy receipts(collection->receipt(), &CustomerCollectionReceipt::requested);
    QSignalSpy messages(collection, &CustomerCollectionModel::messageRequested);
    page.actions()->collect();
    collection->settle({});
    ASSERT_EQ(dialogs.count(), 1);
    // The index is looked up by key, so the test does not depend on the order in which the methods
    // are offered; -1 means that card is missing.
    const int card = customerstest::offeredMethodIndex(dialogs.last().at(1).toMap(), QStringLiteral("card"));
    ASSERT_GE(card, 0);
    collection->dialogs()->answer(card);
    ASSERT_TRUE(receipts.count() == 1 || receipts.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(caisse.connectionCount(), 0); // storing the credit prints nothing by itself

    collection->receipt()->print();
    ASSERT_TRUE(messages.count() == 1 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.last().first().toString(), "Recu compte client envoye vers la caisse.");
    ASSERT_TRUE(caisse.waitForPayloads(1));
    const auto decoded = printingtest::decodeEscPos(caisse.receivedPayloads().first());
    EXPECT_FALSE(decoded.error.has_value()) << decoded.error.value_or(QString()).toStdString();
    EXPECT_TRUE(decoded.listing().contains("TEXT \"MONTANT : 42.50 EUR\"")) << decoded.listing().toStdString();
    EXPECT_TRUE(decoded.listing().contains("GS V")); // cut: a whole receipt

    // A second tap on the same movement: the queue knows it, nothing more reaches the printer.
    collection->receipt()->print();
    ASSERT_TRUE(messages.count() == 2 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.last().first().toString(), "Ticket deja imprime.");
    settle();
    // Connections and payloads are both counted, so a second connection that sent no bytes would
    // still fail the test.
    EXPECT_EQ(caisse.connectionCount(), 1);
    EXPECT_EQ(caisse.receivedPayloads().size(), 1);
}
