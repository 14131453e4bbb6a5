/*
 * Checks that asking twice for the customer note from the finalization sheet puts only one job on
 * the cash register printer. A real RoomPrintService feeds a print queue whose caisse role points
 * at a local listener, and the payment flow reaches that service through its printCashReceipt
 * callback. The bytes the listener receives are compared with a golden file, so the table's texts,
 * amounts and times must stay fixed.
 */
#include "features/payment/application/payment_flow_core.h"
#include "features/printing/application/room_print_service.h"
#include "support/build_paths.h"

#include "support/run_task.h"
#include "tests/features/payment/support/fake_payment_dialog_host.h"
#include "tests/features/printing/jobs_support/print_queue_fixture.h"
#include "tests/features/printing/support/golden_file.h"

#include <gtest/gtest.h>

using namespace printingtest;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

class PaymentFinalizationPrintTest : public PrintQueueFixture {
protected:
    // Two articles at 12.50 make 25.00 and the one payment covers 25.00, so the remainder is 0 and
    // settling has nothing to ask. Changing one amount without the other would bring up a method
    // picker instead.
    RoomTableState paidTable4() const
    {
        RoomTableState table;
        table.id = QStringLiteral("T4");
        table.displayNumber = 4;
        table.dailyNumber = 4;
        table.isOpen = true;
        table.covers = 2;
        table.openedAt = QDateTime(QDate(2026, 3, 14), QTime(19, 5));
        orders::RoomOrderLine line;
        line.id = QStringLiteral("L1");
        line.name = QStringLiteral("Reine");
        line.quantity = 2;
        line.unitPrice = 12.5;
        line.printerRoles = {QStringLiteral("caisse")};
        table.lines = {line};
        table.payments = {orders::RoomPaymentEntry{.id = "p1", .amount = 25.0, .receivedAmount = 30.0,
                                                   .changeDue = 5.0, .methodKey = "cash", .methodLabel = "Especes"}};
        return table;
    }
};

} // namespace

TEST_F(PaymentFinalizationPrintTest, PrintingPutsTheCustomerNoteOnTheCashRegisterPrinterOnce)
{
    LocalPrinterListener caisse;
    const QueueDevice device = makeQueueDevice();
    configureNetworkPrinter(device, printing::PrinterRole::caisse, caisse);
    auto printService = std::make_shared<printing::RoomPrintService>(printing::RoomPrintService::Collaborators{
        .queue = device.queue,
        .settings = device.settings,
        .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
        .includeConstituents = [] { return false; },
        .clock = m_clock,
        .printActions = nullptr,
    });
    const RoomTableState table = paidTable4();
    payment::PaymentFlowServices services;
    // The same paid table is returned for every id, so no controller is needed here.
    services.readSession = [table](const QString &) { return std::optional<RoomTableState>(table); };
    services.printCashReceipt = [printService](RoomTableState session) {
        return printService->printCashReceipt(std::move(session));
    };
    auto host = std::make_shared<paymenttest::FakePaymentDialogHost>();
    auto core = std::make_shared<payment::PaymentFlowCore>(table.id, services, host);

    runTask(core->settleRemaining()); // nothing remains: straight to the finalization sheet
    ASSERT_TRUE(host->finalization.has_value());
    EXPECT_EQ(runTask(host->finalization->print()), "Note imprimee.");
    // The message from print() does not prove delivery. This wait also guards first() below, which
    // must not be called on an empty list.
    ASSERT_TRUE(caisse.waitForPayloads(1));
    expectMatchesGolden(testsupport::buildPath("ORVANEL_PAYMENT_FIXTURES"), QStringLiteral("table4_customer_note"),
                        caisse.receivedPayloads().first());

    EXPECT_EQ(runTask(host->finalization->print()), "Ticket deja imprime.");
    // Leaves time for a second job to arrive, so the count does not pass merely by being taken too
    // early.
    settle();
    EXPECT_EQ(caisse.receivedPayloads().size(), 1);
}
