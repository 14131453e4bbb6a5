/*
 * Drives the payment flow from start to stored result, with a scripted host standing in for the
 * dialogs. A test seeds a table, opens a sheet on it, queues the answers the host will give, runs
 * one entry point of the core, then checks the dialogs shown, the snack bars and the table as
 * stored. Each answer list is used up in order, and an empty one acts as a dismissed dialog.
 * Settings, payment ids and share results live in the fixture and are read through callbacks, so a
 * test can change them while a sheet is open.
 */
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/payment/application/payment_flow_core.h"
#include "features/payment/domain/payment_method_rules.h"

#include "tests/features/orders/application/actions_fixture.h"
#include "tests/features/payment/support/fake_payment_dialog_host.h"

#include <gtest/gtest.h>

using namespace orderstest;
using namespace payment;
using orders::RoomTableState;
using paymenttest::FakePaymentDialogHost;
using testsupport::runTask;

namespace {

// Depends on the order of systemMethods(), where cash comes first and card second. The reference
// stays valid only because that list outlives the call.
const CashPaymentMethod &cash()
{
    return CashPaymentMethod::systemMethods()[0];
}
const CashPaymentMethod &card()
{
    return CashPaymentMethod::systemMethods()[1];
}

// The caisse role matters: such articles do not block closing, whereas an unsent one for cuisine
// does. Tests that close the ticket rely on this default.
orders::RoomOrderLine article(const QString &id, const QString &name, qint64 quantity, double price)
{
    orders::RoomOrderLine line;
    line.id = id;
    line.itemId = QStringLiteral("item_") + id;
    line.name = name;
    line.quantity = quantity;
    line.unitPrice = price;
    line.printerRoles = {QStringLiteral("caisse")};
    return line;
}

class PaymentFlowCoreTest : public ActionsFixture {
protected:
    // One open payment sheet. The host is kept beside the core so that a test can queue answers
    // and read back what was shown.
    struct Sheet {
        std::shared_ptr<FakePaymentDialogHost> host = std::make_shared<FakePaymentDialogHost>();
        std::shared_ptr<PaymentFlowCore> core;
    };

    // Wires a core to the given device's controller and to the fixture's fields. The callbacks
    // capture this, so a sheet must not be used after its fixture is gone. Passing another device
    // gives a second sheet on the same table, as in the two-device test.
    Sheet openSheet(const ControlledDevice &device, const QString &tableId = QStringLiteral("t1"))
    {
        PaymentFlowServices services;
        // Reads the controller's own list on every call, so the flow sees the table as this device
        // currently knows it. An unknown id gives nullopt.
        services.readSession = [controller = device.controller](const QString &id) -> std::optional<RoomTableState> {
            for (const auto &table : controller->tables()) {
                if (table.id == id)
                    return table;
            }
            return std::nullopt;
        };
        services.controller = device.controller;
        // Settings are fetched at each call instead of copied here, so assigning the field after
        // opening the sheet still takes effect.
        services.settings = [this] { return settings; };
        services.autoClosePaidOrders = [this] { return autoClose; };
        services.printCashReceipt = [this](RoomTableState session) -> QCoro::Task<QString> {
            printed.append(session.id);
            co_return QStringLiteral("Note imprimee.");
        };
        services.share = [this](const QString &text, const QString &subject) {
            // Subject and text are joined with a bar so that one string shows both: the
            // finalization test expects it to start with "Table 4 - 12.50 EUR|Table 4".
            shared.append(subject + QStringLiteral("|") + text);
            return shareOutcome;
        };
        services.copyToClipboard = [this](const QString &text) { clipboard = text; };
        // Queued ids come first, then the fixed "pay-x". A test that needs distinct payments must
        // queue distinct ids, because a repeated id counts as the same payment.
        services.newPaymentId = [this] { return paymentIds.isEmpty() ? QStringLiteral("pay-x") : paymentIds.takeFirst(); };
        services.now = [] { return QDateTime(QDate(2026, 3, 14), QTime(20, 15)); };
        Sheet sheet;
        sheet.core = std::make_shared<PaymentFlowCore>(tableId, services, sheet.host);
        return sheet;
    }
    // The edit callback runs after the lines are set and before the table is written, so it can
    // add discounts or payments to the seeded state.
    void seedTable(const QList<orders::RoomOrderLine> &lines, const std::function<void(RoomTableState &)> &edit = {})
    {
        RoomTableState table = openTable(QStringLiteral("t1"), 4);
        table.lines = lines;
        if (edit)
            edit(table);
        seedSeen(device, table);
    }
    RoomTableState current() { return stored(QStringLiteral("t1")); }
    // Waits on the controller's list, which is also what readSession uses, whereas current() reads
    // the stored table. Use it when the next step needs the device to have caught up. A missing
    // table counts as not yet seen.
    bool waitForSeen(const std::function<bool(const RoomTableState &)> &predicate)
    {
        return waitUntil([&] {
            for (const auto &table : device.controller->tables()) {
                if (table.id == QLatin1String("t1"))
                    return predicate(table);
            }
            return false;
        });
    }
    // Account charges write their debits under this customer's movements, so the customer document
    // is seeded first.
    void seedCustomer(const QString &id, const QString &name)
    {
        orders::CustomerAccount account;
        account.id = id;
        account.displayName = name;
        writeRaw(QStringLiteral("restaurants/%1/customers/%2").arg(kRestaurantId, id), account.toMap());
    }

    // The defaults have discounts switched off, so discount tests must enable them with copyWith.
    CashRegisterSettings settings = CashRegisterSettings::defaults();
    // With true, a payment that settles the ticket leads on to the finalization sheet; with false,
    // the user is told to close the ticket by hand.
    bool autoClose = true;
    plugins::ShareOutcome shareOutcome = plugins::ShareOutcome::Shared;
    QStringList printed;
    QStringList shared;
    QString clipboard;
    QStringList paymentIds;
    // Created while the fixture is being constructed, so it exists before SetUp and before the
    // test body runs.
    ControlledDevice device = makeControlledDevice(QStringLiteral("user-1"));
};

} // namespace

// 50.00 given for 42.30 is stored as an amount of 42.30, 50.00 received and 7.70 change, with no
// tip. The payment never exceeds what was due, which keeps the ticket's remainder at 0.
TEST_F(PaymentFlowCoreTest, KeyboardCashOverTheTotalGivesChangeAndOpensTheFinalization)
{
    seedTable({article("a", "Plat", 1, 42.30)});
    auto sheet = openSheet(device);
    sheet.host->amounts = {50.0};
    sheet.host->methods = {cash()};
    sheet.host->cashReceived = {50.0};
    sheet.host->changeConfirmations = {true};

    runTask(sheet.core->openKeyboardPayment());

    // The order of the dialogs is part of the check. The method line shows the amount to pay and
    // then what will be left, so the typed 50.00 has already been cut to 42.30 there, while the
    // received sheet starts from the full 50.00.
    EXPECT_EQ(sheet.host->shownDialogs, QStringList({"amount Montant encaisse [42.30]", "method 42.30 / 0.00",
                                                     "received 50.00 / 42.30", "change 7.70 (50.00 / 42.30)",
                                                     "finalization"}));
    // Paying on the customer account is offered after the ordinary methods, as the last entry.
    EXPECT_EQ(sheet.host->offeredMethods.first().last().label, "Sur le compte");
    const auto payments = current().payments;
    ASSERT_EQ(payments.size(), 1);
    EXPECT_DOUBLE_EQ(payments[0].amount, 42.30);
    EXPECT_EQ(payments[0].receivedAmount, 50.0);
    EXPECT_DOUBLE_EQ(payments[0].changeDue, 7.70);
    EXPECT_EQ(payments[0].tipAmount, 0.0);
    EXPECT_EQ(payments[0].methodKey, "cash");
    EXPECT_FALSE(sheet.core->isBusy());
}

// A card gives no change, so the 7.70 above the total becomes a tip while the amount stays at
// 42.30. Automatic closing is off, hence the second snack bar and no finalization sheet.
TEST_F(PaymentFlowCoreTest, KeyboardCardOverTheTotalRecordsTheSurplusAsATip)
{
    seedTable({article("a", "Plat", 1, 42.30)});
    autoClose = false;
    auto sheet = openSheet(device);
    sheet.host->amounts = {50.0};
    sheet.host->methods = {card()};

    runTask(sheet.core->openKeyboardPayment());

    EXPECT_TRUE(sheet.host->shownDialogs.contains("tip Surplus enregistre comme pourboire : 7.70 EUR."));
    EXPECT_EQ(sheet.host->snackBars,
              QStringList({"Paiement enregistre. Pourboire : 7.70 EUR.",
                           "Ticket paye. Cloturez-le manuellement pour l envoyer vers Caisse."}));
    const auto payments = current().payments;
    ASSERT_EQ(payments.size(), 1);
    EXPECT_DOUBLE_EQ(payments[0].amount, 42.30);
    EXPECT_EQ(payments[0].receivedAmount, 50.0);
    EXPECT_DOUBLE_EQ(payments[0].tipAmount, 50.0 - 42.30);
    EXPECT_FALSE(sheet.host->finalization.has_value());
}

TEST_F(PaymentFlowCoreTest, DismissingACashSheetRecordsNothing)
{
    seedTable({article("a", "Plat", 1, 42.30)});
    auto sheet = openSheet(device);
    // Two runs, two ways out. The first accepts 50.00 and then refuses the change; the second
    // finds no received amount left in the queue and stops there.
    sheet.host->methods = {cash(), cash()};
    sheet.host->cashReceived = {50.0}; // then the received sheet itself is dismissed
    sheet.host->changeConfirmations = {false};

    runTask(sheet.core->settleRemaining());
    runTask(sheet.core->settleRemaining());

    // Settling the remainder has no typed amount to propose, so the received sheet starts at 0.00,
    // unlike the keyboard path.
    EXPECT_EQ(sheet.host->shownDialogs.filter("received").first(), "received 0.00 / 42.30");
    // A single change dialog shows that the second run ended at the received sheet.
    EXPECT_EQ(sheet.host->shownDialogs.filter("change").size(), 1);
    EXPECT_TRUE(current().payments.isEmpty());
    EXPECT_TRUE(sheet.host->snackBars.isEmpty());
}

TEST_F(PaymentFlowCoreTest, ASecondSettleWhileThePickerIsOpenDoesNothing)
{
    seedTable({article("a", "Plat", 1, 42.30)});
    auto sheet = openSheet(device);
    sheet.host->holdMethodPicker = true;
    // Two answers are queued so that a second picker, if one opened, would be able to go through
    // and be noticed.
    sheet.host->methods = {card(), card()};

    // Started without waiting for its end, since it cannot finish while the picker is held open.
    // The wait below makes sure it is really at the picker before the second call is made.
    auto first = sheet.core->settleRemaining();
    ASSERT_TRUE(waitUntil([&] { return sheet.host->methodPickersOpen == 1; }));
    runTask(sheet.core->settleRemaining());
    EXPECT_EQ(sheet.host->shownDialogs.filter("method").size(), 1);

    sheet.host->holdMethodPicker = false;
    // Once the picker is released, the first payment must still complete: ignoring the second call
    // must not cancel it.
    ASSERT_TRUE(waitUntil([&] { return !sheet.core->isBusy(); }));
    ASSERT_TRUE(waitUntil([&] { return current().payments.size() == 1; }));
    EXPECT_DOUBLE_EQ(current().payments[0].amount, 42.30);
}

TEST_F(PaymentFlowCoreTest, TwoDevicesPayingAtOnceNeverRecordMoreThanThePayableTotal)
{
    seedTable({article("a", "Plat", 1, 42.30)});
    auto other = makeControlledDevice(QStringLiteral("user-2"));
    auto here = openSheet(device);
    auto there = openSheet(other);
    // The second device learns of the table through its own controller. Settling before it has the
    // session would not reach the picker.
    ASSERT_TRUE(waitUntil([&] { return there.core->session().has_value(); }));
    // Both pickers are held open so that each device has worked out 42.30 as due before either one
    // writes.
    for (auto *sheet : {&here, &there}) {
        sheet->host->holdMethodPicker = true;
        sheet->host->methods = {card()};
    }
    auto first = here.core->settleRemaining();
    auto second = there.core->settleRemaining();
    ASSERT_TRUE(waitUntil([&] { return here.host->methodPickersOpen == 1 && there.host->methodPickersOpen == 1; }));
    here.host->holdMethodPicker = false;
    there.host->holdMethodPicker = false;
    ASSERT_TRUE(waitUntil([&] { return !here.core->isBusy() && !there.core->isBusy(); }));

    // Two accepted payments would add up to 84.60. The check does not say which device wins, only
    // that the sum stays within 42.30 and the ticket ends fully paid; the small margin absorbs
    // rounding in doubles.
    double collected = 0.0;
    for (const auto &entry : current().payments)
        collected += entry.amount;
    EXPECT_LE(collected, 42.30 + 0.0001);
    EXPECT_NEAR(current().remainingTotal(), 0.0, 0.0001);
}

TEST_F(PaymentFlowCoreTest, APaymentStopsQuietlyWhenTheSheetIsGone)
{
    seedTable({article("a", "Plat", 1, 42.30)});
    auto sheet = openSheet(device);
    // A method is queued on purpose: without it, the empty payment list would prove nothing about
    // the closed sheet.
    sheet.host->methods = {card()};
    sheet.host->shown = false;
    runTask(sheet.core->settleRemaining());
    EXPECT_TRUE(current().payments.isEmpty());
    EXPECT_TRUE(sheet.host->snackBars.isEmpty());
}

// One of two Plat at 10.00 and the Vin at 5.00 make 15.00 out of 25.00. The payment carries the
// line quantities, so the other Plat stays unpaid and the picker announces 10.00 left.
TEST_F(PaymentFlowCoreTest, PayingChosenArticlesAllocatesThem)
{
    seedTable({article("a", "Plat", 2, 10.0), article("b", "Vin", 1, 5.0)});
    auto sheet = openSheet(device);
    sheet.host->lineQuantities = {LineQuantities{{"a", 1}, {"b", 1}}};
    sheet.host->methods = {card()};
    runTask(sheet.core->openItemSelection());
    const auto payments = current().payments;
    ASSERT_EQ(payments.size(), 1);
    EXPECT_DOUBLE_EQ(payments[0].amount, 15.0);
    EXPECT_EQ(current().paidQuantitiesByLineId(), (QMap<QString, qint64>{{"a", 1}, {"b", 1}}));
    EXPECT_TRUE(sheet.host->shownDialogs.contains("method 15.00 / 10.00"));
}

// The gift is worth 2 x 12.50 + 1 x 2.00 = 27.00, added to the 5.00 already granted to make 32.00.
// The earlier label is kept and the gift's articles and reason are appended after a plus sign.
TEST_F(PaymentFlowCoreTest, AGiftIsAddedToTheDiscountAndItsLabel)
{
    settings = settings.copyWith({.discountsEnabled = true});
    seedTable({article("a", "A", 2, 12.50), article("b", "B", 1, 2.00), article("c", "C", 1, 30.0)},
              [](RoomTableState &table) {
                  table.discountAmount = 5.0;
                  table.discountLabel = QStringLiteral("Remise devise - Geste commercial");
              });
    auto sheet = openSheet(device);
    sheet.host->lineQuantities = {LineQuantities{{"a", 2}, {"b", 1}}};
    sheet.host->reasons = {QStringLiteral("Client fidele")};

    runTask(sheet.core->openGiftDiscount());

    // Compares with 5.0 because the seeded discount is already there; a test for any discount
    // would be met before the gift arrives.
    ASSERT_TRUE(waitForSeen([](const auto &table) { return table.discountAmount > 5.0; }));
    const auto table = current();
    EXPECT_DOUBLE_EQ(table.discountAmount, 32.0);
    EXPECT_EQ(table.discountLabel, "Remise devise - Geste commercial + Cadeau - A x2, B x1 - Client fidele");
    EXPECT_EQ(sheet.host->snackBars.size(), 1);
}

// 150 is cut to the default maximum of 100, so the discount is the whole 80.00. The label records
// the percentage applied, not the one typed.
TEST_F(PaymentFlowCoreTest, AGlobalPercentBeyondTheMaximumIsCutAndSaysSo)
{
    settings = settings.copyWith({.discountsEnabled = true});
    seedTable({article("a", "A", 1, 80.0)});
    auto sheet = openSheet(device);
    sheet.host->percentKinds = {DiscountPercentKind::global};
    // The percentage is typed into the same amount dialog as a payment, so it is queued in
    // amounts.
    sheet.host->amounts = {150.0};
    sheet.host->reasons = {QStringLiteral("Erreur cuisine")};

    runTask(sheet.core->openDiscountPercentChoice());

    EXPECT_TRUE(sheet.host->shownDialogs.contains("amount Remise globale % (max 100%) [-]"));
    ASSERT_EQ(sheet.host->snackBars.size(), 1);
    EXPECT_EQ(sheet.host->snackBars.first(),
              "Remise appliquee : -80.00 EUR Remise limitee a 100% selon les reglages.");
    EXPECT_EQ(current().discountLabel, "Remise 100.00% - Erreur cuisine");
}

TEST_F(PaymentFlowCoreTest, SwitchedOffDiscountsOnlySaySo)
{
    seedTable({article("a", "A", 1, 80.0)});
    auto sheet = openSheet(device);
    runTask(sheet.core->openDiscountAmount());
    runTask(sheet.core->openGiftDiscount());
    // The third call checks the percent switch alone: discounts are now on as a whole, but
    // percentages are not. All three refusals give the same message, before any dialog.
    settings = settings.copyWith({.discountsEnabled = true, .discountPercentEnabled = false});
    runTask(sheet.core->openDiscountPercentChoice());
    EXPECT_EQ(sheet.host->snackBars, QStringList(3, "Remise desactivee dans Reglages > Point de vente."));
    EXPECT_TRUE(sheet.host->shownDialogs.isEmpty());
}

// 60.00 typed against 42.30 due charges 42.30, with no tip and no change. The confirmation ends in
// "closes" because this charge settles the ticket.
TEST_F(PaymentFlowCoreTest, AnAccountChargeIsCappedAtTheRemainderAndWrittenOnce)
{
    seedCustomer(QStringLiteral("c1"), QStringLiteral("Durand"));
    seedTable({article("a", "Plat", 1, 42.30)});
    auto sheet = openSheet(device);
    sheet.host->amounts = {60.0};
    sheet.host->methods = {customerAccountPaymentMethod()};
    orders::CustomerAccount durand;
    durand.id = QStringLiteral("c1");
    durand.displayName = QStringLiteral("Durand");
    sheet.host->customers = {durand};
    sheet.host->accountConfirmations = {true};
    paymentIds = {QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427")};

    runTask(sheet.core->openKeyboardPayment());
    EXPECT_TRUE(sheet.host->shownDialogs.contains("confirm Durand 42.30 closes"));

    ASSERT_FALSE(sheet.host->snackBars.isEmpty());
    EXPECT_EQ(sheet.host->snackBars.first(), "Durand : Ticket cloture sur compte client.");
    ASSERT_TRUE(sheet.host->lastSnackAction.has_value());
    EXPECT_EQ(sheet.host->lastSnackAction->label, "Envoyer");
    // The snack bar's action shares the debit receipt; nothing is shared until it is run.
    sheet.host->lastSnackAction->run();
    ASSERT_EQ(shared.size(), 1);
    EXPECT_TRUE(shared.first().contains("Montant mis sur compte : 42.30 EUR")) << shared.first().toStdString();
    EXPECT_TRUE(sheet.host->shownDialogs.contains("finalization"));
    const auto payments = current().payments;
    ASSERT_EQ(payments.size(), 1);
    EXPECT_DOUBLE_EQ(payments[0].amount, 42.30);
    // The movement's id is built from the ticket id and the payment id, which ties the debit to
    // its payment and lets this test find it directly.
    const auto debit = readRaw(QStringLiteral("restaurants/%1/customers/c1/movements/"
                                              "ticket_t1_1b4e28ba-2fa1-41d2-883f-0016d3cca427")
                                   .arg(kRestaurantId));
    EXPECT_TRUE(debit.exists);
    EXPECT_EQ(debit.data.value("amount").toDouble(), 42.30);

    // The ticket is now settled, so these answers should stay unused: a further charge would need
    // them.
    sheet.host->methods = {customerAccountPaymentMethod()};
    sheet.host->customers = {durand};
    sheet.host->snackBars.clear();
    runTask(sheet.core->settleRemaining());
    EXPECT_TRUE(sheet.host->snackBars.isEmpty()); // settled: straight to the finalization
    // Unlike settling, asking for a definite part of a settled ticket is refused with a message.
    runTask(sheet.core->recordPartOnCustomerAccount({}, 10.0));
    EXPECT_EQ(sheet.host->snackBars, QStringList({"Cette commande est deja reglee."}));
}

// The same payment id stands for the same charge tried again. The second call must leave one
// payment of 20.00 and one movement, though 22.30 is still due and a second charge would fit.
TEST_F(PaymentFlowCoreTest, RepeatingTheSameChargeWritesOneDebit)
{
    seedCustomer(QStringLiteral("c1"), QStringLiteral("Durand"));
    seedTable({article("a", "Plat", 1, 42.30)});
    auto sheet = openSheet(device);
    orders::CustomerAccount durand;
    durand.id = QStringLiteral("c1");
    durand.displayName = QStringLiteral("Durand");
    sheet.host->customers = {durand, durand};
    sheet.host->accountConfirmations = {true, true};
    paymentIds = {QStringLiteral("p/1"), QStringLiteral("p/1")};

    EXPECT_TRUE(runTask(sheet.core->recordPartOnCustomerAccount({}, 20.0)));
    // The repeat must meet a session that already holds the first payment.
    ASSERT_TRUE(waitForSeen([](const auto &table) { return table.payments.size() == 1; }));
    runTask(sheet.core->recordPartOnCustomerAccount({}, 20.0));

    EXPECT_EQ(current().payments.size(), 1);
    const auto movements = runTask(m_raw->getQuery(
        docdb::Query{QStringLiteral("restaurants/%1/customers/c1/movements").arg(kRestaurantId)},
        docdb::Source::Server));
    ASSERT_EQ(movements.docs.size(), 1);
    // The slash in "p/1" becomes an underscore, since a slash separates the segments of a document
    // path.
    EXPECT_EQ(movements.docs.first().id(), "ticket_t1_p_1");
}

// Closing refuses unsent articles; a charge that settles the ticket closes it, so it is refused
// before the picker and nothing is written. A part is asked for, confirmed, and only then written.
TEST_F(PaymentFlowCoreTest, AnAccountChargeRefusesWhatClosingRefusesAndIsConfirmed)
{
    seedCustomer(QStringLiteral("c1"), QStringLiteral("Durand"));
    // 20 x 15.50 = 310.00 is the whole ticket, as the other article costs 0. Charging 310.00 would
    // therefore close it, while 100.00 is only a part.
    auto unsent = article("b", "Entrecote", 20, 15.5);
    unsent.printerRoles = {QStringLiteral("cuisine")};
    seedTable({article("a", "Plat", 1, 0.0), unsent});
    auto sheet = openSheet(device);
    orders::CustomerAccount durand;
    durand.id = QStringLiteral("c1");
    durand.displayName = QStringLiteral("Durand");

    sheet.host->customers = {durand};
    EXPECT_FALSE(runTask(sheet.core->recordPartOnCustomerAccount({}, 310.0)));
    EXPECT_EQ(sheet.host->snackBars, QStringList({"Impossible de cloturer tant que des articles ne sont pas envoyes."}));
    EXPECT_TRUE(sheet.host->shownDialogs.isEmpty()) << "no picker";

    sheet.host->snackBars.clear();
    // The customer queued above is still waiting, because the refusal came before the picker, so
    // only the confirmation has to be queued here.
    sheet.host->accountConfirmations = {false};
    EXPECT_FALSE(runTask(sheet.core->recordPartOnCustomerAccount({}, 100.0)));
    EXPECT_EQ(sheet.host->shownDialogs, QStringList({"customers", "confirm Durand 100.00"}));
    EXPECT_TRUE(sheet.host->snackBars.isEmpty());
    EXPECT_TRUE(current().payments.isEmpty()) << "not confirmed: nothing written";

    sheet.host->customers = {durand};
    sheet.host->accountConfirmations = {true};
    // The unsent article does not prevent a part payment: 310.00 - 100.00 leaves 210.00 and the
    // ticket stays open.
    EXPECT_TRUE(runTask(sheet.core->recordPartOnCustomerAccount({}, 100.0)));
    ASSERT_EQ(current().payments.size(), 1);
    EXPECT_EQ(sheet.host->snackBars.first(), "Durand : Paiement enregistre. Reste : 210.00 EUR.");
    const auto movements = runTask(m_raw->getQuery(
        docdb::Query{QStringLiteral("restaurants/%1/customers/c1/movements").arg(kRestaurantId)},
        docdb::Source::Server));
    EXPECT_EQ(movements.docs.size(), 1);
}

// The text is built by a static function from its arguments alone, so the date is passed in and no
// sheet is opened.
TEST_F(PaymentFlowCoreTest, TheDebitReceiptNamesTheTicketAndTheAmount)
{
    orders::CustomerAccount account;
    account.displayName = QStringLiteral("Durand");
    RoomTableState table = openTable(QStringLiteral("t4"), 4);
    EXPECT_EQ(PaymentFlowCore::buildAccountDebitReceipt(account, table, 12.5,
                                                        QDateTime(QDate(2026, 3, 14), QTime(20, 15))),
              "Justificatif compte client\nDate : 14/03/2026 20:15\nClient : Durand\nTicket : Table 4\n"
              "Montant mis sur compte : 12.50 EUR\nType : Debit client\n\nCe montant a ete ajoute au compte client.");
}

TEST_F(PaymentFlowCoreTest, TheFinalizationSharesOrCopiesTheTicket)
{
    seedTable({article("a", "Plat", 1, 12.50)});
    auto sheet = openSheet(device);
    // No method is queued, so the picker is dismissed and the 12.50 stays due for the next call.
    runTask(sheet.core->settleRemaining()); // nothing paid yet: asks for a method
    sheet.host->methods = {card()};
    runTask(sheet.core->settleRemaining());
    ASSERT_TRUE(sheet.host->finalization.has_value());

    // A successful share returns no message. After a failed one the ticket goes to the clipboard
    // instead, and the message says so.
    EXPECT_EQ(runTask(sheet.host->finalization->share()), std::nullopt);
    ASSERT_EQ(shared.size(), 1);
    EXPECT_TRUE(shared.first().startsWith("Table 4 - 12.50 EUR|Table 4"));
    shareOutcome = plugins::ShareOutcome::Failed;
    EXPECT_EQ(runTask(sheet.host->finalization->share()), "Ticket copie pour envoi.");
    EXPECT_TRUE(clipboard.startsWith("Table 4")) << clipboard.toStdString();
    EXPECT_TRUE(clipboard.endsWith("Total couvert : 12.50 EUR")) << clipboard.toStdString();

    EXPECT_EQ(runTask(sheet.host->finalization->print()), "Note imprimee.");
    EXPECT_EQ(printed, QStringList({"t1"}));
    EXPECT_EQ(runTask(sheet.host->finalization->close()), "Table cloturee et deplacee vers Caisse.");
}

// A ticket closed while its payment was being typed takes no payment from this sheet:
// on a settled ticket the amount would have been stored whole as a tip.
TEST_F(PaymentFlowCoreTest, ATicketClosedDuringThePaymentIsRefusedAndNothingIsWritten)
{
    // The ticket is fully paid but still open, so the keyboard path can start on it. With 0 due,
    // the 10.00 typed below would be all surplus.
    seedTable({article("a", "Plat", 1, 20.0)}, [](RoomTableState &table) {
        orders::RoomPaymentEntry entry;
        entry.id = QStringLiteral("p1");
        entry.amount = 20.0;
        entry.methodKey = QStringLiteral("cash");
        entry.methodLabel = QStringLiteral("Especes");
        table.payments = {entry};
        table.isPaid = true;
    });
    auto sheet = openSheet(device);
    sheet.host->amounts = {10.0};
    sheet.host->methods = {card()};
    sheet.host->holdMethodPicker = true;

    auto paying = sheet.core->openKeyboardPayment();
    ASSERT_TRUE(waitUntil([&] { return sheet.host->methodPickersOpen == 1; }));
    // Closed through the same controller while the picker is held, so the table changes between
    // the typed amount and the write.
    EXPECT_EQ(runTask(orders::SessionLifecycleActions(device.controller).closeTable(QStringLiteral("t1"))),
              "Table cloturee et deplacee vers Caisse.");
    sheet.host->holdMethodPicker = false;
    ASSERT_TRUE(waitUntil([&] { return !sheet.core->isBusy() && !sheet.host->snackBars.isEmpty(); }));

    EXPECT_EQ(sheet.host->snackBars,
              QStringList({"Cette commande est deja cloturee dans Firestore et ne peut pas etre modifiee."}));
    EXPECT_FALSE(sheet.host->shownDialogs.join(" ").contains("pourboire"));
    ASSERT_EQ(current().payments.size(), 1);
    EXPECT_TRUE(current().isClosed);
    // The closing is still the last recorded action, so the refused payment left no trace after
    // it.
    EXPECT_EQ(lastAction(QStringLiteral("t1")), "close_table");
}
