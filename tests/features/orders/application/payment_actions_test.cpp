/*
 * Checks that payments, customer account charges and discounts are worked out from the stored
 * ticket and answered with the right message. The tests seed a ticket, act through a controller
 * and compare the answer, the stored session and, for account charges, the customer's movements.
 * An account charge touches both the ticket and the customer, so a refusal must leave both
 * unchanged. Further tests change the ticket from a second device midway, force commits to be
 * retried, or let two devices pay at once; the payments must then stay within the total.
 */
#include "controller_fixture.h"

#include "features/orders/application/discount_actions.h"
#include "features/orders/application/payment_actions.h"
#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using namespace orderstest;
using orders::RoomPaymentMethod;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

class PaymentActionsTest : public ControllerFixture {
protected:
    Device m_device = makeDevice();
    std::shared_ptr<orders::RoomOrderController> m_controller = makeController(m_device);
    orders::PaymentActions m_payments{m_controller};
    orders::DiscountActions m_discounts{m_controller};

    // The amount received stays unset here; RetriedPaymentStoresOneEntryFromItsLastRun passes 10.0
    // in that place. The result is only the message, so tests read the ticket with stored().
    QString pay(const QString &id, double amount, double tip = 0.0, const QString &key = QStringLiteral("cash"),
                const QString &label = QStringLiteral("Especes"))
    {
        return runTask(m_payments.recordPayment(id, {}, key, label, amount, 0.0, std::nullopt, tip));
    }
    // The caller picks the payment id, which is what makes a repeated charge recognisable. The
    // name is passed with spaces around it, while the stored label must read "Sur le compte -
    // Durand".
    QString charge(const QString &id, const QString &customer, const QString &paymentId, double amount)
    {
        return runTask(m_payments.recordCustomerAccountPayment(id, customer, QStringLiteral(" Durand "), {}, paymentId,
                                                               amount));
    }
    void seedCustomer(const QString &id, bool active = true)
    {
        orders::CustomerAccount account;
        account.id = id;
        account.displayName = QStringLiteral("Durand");
        account.active = active;
        writeRaw(QStringLiteral("restaurants/%1/customers/%2").arg(kRestaurantId, id), account.toMap());
    }
    // Reads the customer's movements from the raw store, not through the controller, so that a
    // debit missing or written twice shows up.
    QList<orders::CustomerAccountMovement> movements(const QString &customer)
    {
        const auto snapshot = runTask(m_raw->getQuery(
            docdb::Query{QStringLiteral("restaurants/%1/customers/%2/movements").arg(kRestaurantId, customer)},
            docdb::Source::Server));
        QList<orders::CustomerAccountMovement> result;
        for (const auto &doc : snapshot.docs)
            result.append(orders::CustomerAccountMovement::fromMap(doc.id(), doc.data));
        return result;
    }
};

} // namespace

TEST_F(PaymentActionsTest, RecordsAmountsLoweredToWhatRemainsAndAnswersByOutcome)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each ticket totals 20. The amount is lowered to what remains, so 30 stores 20, and a tip is
    // kept apart from it. An open remainder is named before a tip: 0 with a tip of 2 answers
    // "Reste : 20.00 EUR". A blank key becomes "other" and a blank label "Paiement"; padding is
    // trimmed.
    const struct Case {
        const char *name;
        double amount;
        double tip;
        QString key;
        QString label;
        QString message;
        double storedAmount;
        QString storedKey;
        QString storedLabel;
    } cases[] = {
        {"over", 30, 0, "cash", "Especes", "Paiement complet enregistre.", 20, "cash", "Especes"},
        {"tip", 30, 5, "card", "Carte", "Paiement enregistre. Pourboire : 5.00 EUR.", 20, "card", "Carte"},
        {"part", 4.5, 0, "cash", "Especes", "Paiement enregistre. Reste : 15.50 EUR.", 4.5, "cash", "Especes"},
        {"tip alone", 0, 2, "cash", "", "Paiement enregistre. Reste : 20.00 EUR.", 0, "cash", "Paiement"},
        {"no key", 20, 0, "", " ", "Paiement complet enregistre.", 20, "other", "Paiement"},
        {"custom key", 20, 0, " ticket_resto ", " Ticket resto ", "Paiement complet enregistre.", 20, "ticket_resto",
         "Ticket resto"},
        {"account key", 20, 0, "account", "Compte", "Ticket cloture sur compte client.", 20, "account", "Compte"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("table_pay%1").arg(n++);
        // Starts as card, so the last check can tell a kept method from a replaced one.
        seed(tableWithTotal(id, 20).copyWith({.paymentMethod = RoomPaymentMethod::card}));
        EXPECT_EQ(pay(id, c.amount, c.tip, c.key, c.label), c.message);
        const auto state = stored(id);
        ASSERT_EQ(state->payments.size(), 1);
        const orders::RoomPaymentEntry &entry = state->payments.first();
        EXPECT_DOUBLE_EQ(entry.amount, c.storedAmount);
        EXPECT_EQ(entry.methodKey, c.storedKey);
        EXPECT_EQ(entry.methodLabel, c.storedLabel);
        EXPECT_EQ(state->paymentMethodKey, c.storedKey);
        EXPECT_EQ(lastAction(id), "record_payment");
        // Only the full 20 settles the ticket: 4.5, or a tip alone, leaves it unpaid and without a
        // paidAt.
        EXPECT_EQ(state->isPaid, c.storedAmount >= 20);
        EXPECT_EQ(state->paidAt.has_value(), state->isPaid);
        // Paying in full settles the ticket but leaves the session open, also for the "account"
        // key.
        EXPECT_TRUE(state->isOpen);
        // A key that is no stored method keeps the session's method.
        const auto given = orders::roomPaymentMethodFromStorageValue(docdb::Value(c.key));
        EXPECT_EQ(state->paymentMethod, given.value_or(RoomPaymentMethod::card));
    }

    seed(tableWithTotal("table_invalid", 20));
    // Neither value of a pair can be recorded. NaN is a case of its own because it compares false
    // with every number, so a plain "amount <= 0" test would let it through.
    for (const auto &[amount, tip] : {std::pair{0.0, 0.0}, {-3.0, -1.0}, {nan, nan}, {-0.0, 0.0}})
        EXPECT_EQ(pay("table_invalid", amount, tip), "Montant de paiement invalide.");
    EXPECT_EQ(stored("table_invalid")->revision, 0);
    // An id that is not in the controller's list gets another answer than a listed placeholder
    // without a document.
    EXPECT_EQ(pay("table_nowhere_x", 5), "Ticket introuvable.");
    // A placeholder of a new controller's list has no document.
    orders::PaymentActions fresh(makeController(m_device));
    EXPECT_EQ(runTask(fresh.recordPayment("table_1", {}, "cash", "", 5, 0, std::nullopt, 0)),
              "Commande introuvable dans Firestore.");
    EXPECT_FALSE(stored("table_1").has_value());
}

TEST_F(PaymentActionsTest, APaymentOnATicketPaidMeanwhileIsAnsweredAsSuchAndWritesNothing)
{
    seed(tableWithTotal("table_paid", 20));
    ASSERT_EQ(pay("table_paid", 20), "Paiement complet enregistre.");
    // Another device's view, or a retry after an answer lost on the way.
    EXPECT_EQ(pay("table_paid", 15, 0, "card", "Carte"), "Cette commande est deja reglee.");
    auto state = stored("table_paid");
    // Still 1 from the first payment: the second call wrote nothing, neither an entry nor its card
    // method.
    EXPECT_EQ(state->revision, 1);
    EXPECT_EQ(state->payments.size(), 1);

    // A tip still has something to record.
    EXPECT_EQ(pay("table_paid", 15, 2, "card", "Carte"), "Paiement enregistre. Pourboire : 2.00 EUR.");
    state = stored("table_paid");
    ASSERT_EQ(state->payments.size(), 2);
    // Nothing is left to pay, so the 15 is lowered to 0 while the tip is stored in full.
    EXPECT_DOUBLE_EQ(state->payments.last().amount, 0.0);
    EXPECT_DOUBLE_EQ(state->payments.last().tipAmount, 2.0);
}

TEST_F(PaymentActionsTest, SeveralMethodsAreMixedAndTheLastCentPays)
{
    seed(tableWithTotal("table_mixed", 20));
    pay("table_mixed", 5, 0, "cash");
    EXPECT_EQ(stored("table_mixed")->paymentMethod, RoomPaymentMethod::cash);
    pay("table_mixed", 5, 0, " CASH ");
    // The key is trimmed but keeps its case.
    EXPECT_EQ(stored("table_mixed")->paymentMethodKey, "CASH");
    pay("table_mixed", 5, 0, "card", "Carte");
    // Three payments of 5 make 15 of 20. Cash followed by card turns the session's method, key and
    // label to mixed, while the ticket stays unpaid.
    const auto mixed = stored("table_mixed");
    EXPECT_EQ(mixed->paymentMethod, RoomPaymentMethod::mixed);
    EXPECT_EQ(mixed->paymentMethodKey, "mixed");
    EXPECT_EQ(mixed->paymentMethodLabel, "Mixte");
    EXPECT_FALSE(mixed->isPaid);
    EXPECT_TRUE(mixed->hasMixedPayments());

    seed(tableWithTotal("table_cent", 20));
    // Leaves 0.0001, less than a cent, which counts as settled.
    pay("table_cent", 19.9999);
    EXPECT_TRUE(stored("table_cent")->isPaid);
}

TEST_F(PaymentActionsTest, ChargingOnePaymentIdTwiceStoresOneDebit)
{
    seedCustomer("c1");
    seed(tableWithTotal("table_x", 30, 7));
    EXPECT_EQ(charge("table_x", " c1 ", "p/1 a", 12.5), "Paiement enregistre. Reste : 17.50 EUR.");
    // The same payment id again: the answer still says 17.50, where a second debit would have left
    // 5.00.
    EXPECT_EQ(charge("table_x", "c1", "p/1 a", 12.5), "Paiement enregistre. Reste : 17.50 EUR.");
    const auto state = stored("table_x");
    ASSERT_EQ(state->payments.size(), 1);
    EXPECT_EQ(state->payments[0].id, "p/1 a");
    EXPECT_EQ(state->payments[0].customerId, "c1");
    EXPECT_EQ(state->payments[0].methodLabel, "Sur le compte - Durand");
    EXPECT_EQ(state->paymentMethodKey, "account");
    EXPECT_EQ(lastAction("table_x"), "record_customer_account_payment");
    const auto debits = movements("c1");
    ASSERT_EQ(debits.size(), 1);
    // Built from the ticket id and the payment id, with the slash and the space turned into
    // underscores, since a slash would split a document path.
    EXPECT_EQ(debits[0].id, "ticket_table_x_p_1_a");
    EXPECT_EQ(debits[0].type, orders::CustomerAccountMovementType::debit);
    EXPECT_DOUBLE_EQ(debits[0].amount, 12.5);
    EXPECT_EQ(debits[0].label, "Ticket mis sur compte");
    EXPECT_EQ(debits[0].ticketId, "table_x");
    EXPECT_EQ(debits[0].ticketLabel, "Table 7");
    EXPECT_EQ(debits[0].createdAt, state->payments[0].createdAt);
    EXPECT_DOUBLE_EQ(orders::customerAccountBalance(debits), 12.5);

    // An empty payment id does not collide with the earlier charge. The 100 is lowered to the
    // 17.50 left, which settles the ticket.
    EXPECT_EQ(charge("table_x", "c1", "", 100), "Ticket cloture sur compte client.");
    EXPECT_TRUE(stored("table_x")->isPaid);
    EXPECT_EQ(movements("c1").size(), 2);
    // markUnpaid clears the payments of a ticket, which would leave the two debits without a
    // counterpart, so an account entry is enough to refuse it.
    EXPECT_EQ(runTask(m_payments.markUnpaid("table_x")), "Impossible : une part de ce ticket est sur un compte client.");
    EXPECT_EQ(stored("table_x")->payments.size(), 2);
    EXPECT_FALSE(stored("table_x")->canBeMarkedUnpaid());
}

TEST_F(PaymentActionsTest, AccountChargeRefusalsWriteNothing)
{
    seedCustomer("c_off", false);
    seedCustomer("c_on");
    seed(tableWithTotal("table_acc", 30));
    seed(tableWithTotal("table_paid", 30).copyWith({.isPaid = true}));
    seed(tableWithTotal("table_closed", 30).copyWith({.isOpen = false, .isClosed = true}));
    // A blank customer id is answered like an unknown one. The rows with a valid customer are
    // refused for the amount or for the state of the ticket.
    const struct {
        QString table, customer;
        double amount;
        QString message;
    } cases[] = {
        {"table_acc", "c_off", 10, "Ce client est desactive. Reactivez-le avant de mettre un ticket sur son compte."},
        {"table_acc", "c_none", 10, "Compte client introuvable."},
        {"table_acc", "  ", 10, "Compte client introuvable."},
        {"table_acc", "c_on", -4, "Montant de paiement invalide."},
        {"table_paid", "c_on", 10, "Impossible de mettre le ticket sur compte client."},
        {"table_closed", "c_on", 10, kClosedMessage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(charge(c.table, c.customer, "p1", c.amount), c.message);
        EXPECT_THAT(stored(c.table).value_or(RoomTableState{}).payments, ::testing::IsEmpty());
    }
    orders::PaymentActions fresh(makeController(m_device));
    EXPECT_EQ(runTask(fresh.recordCustomerAccountPayment("table_1", "c_on", "", {}, "p1", 10)),
              "Commande introuvable dans Firestore.");
    EXPECT_FALSE(stored("table_1").has_value());
    EXPECT_TRUE(movements("c_on").isEmpty());
    EXPECT_TRUE(movements("c_off").isEmpty());
}

TEST_F(PaymentActionsTest, AccountChargeOnATicketClosedAfterTheGuardChargesNothing)
{
    seedCustomer("c1");
    seed(tableWithTotal("table_race", 30));
    Device other = makeDevice(QStringLiteral("user-2"));
    // The other device closes the ticket after this device's guard read, before its transaction.
    m_device.documents->runBeforeNextTransactionRead(QStringLiteral("customers/c1"), [other]() -> QCoro::Task<void> {
        // Runs as this device's transaction is about to read the customer, after its own check has
        // seen the ticket open. The charge must therefore test the session again inside the
        // transaction.
        auto close = other.repository->updateTable(QStringLiteral("close_table"), QStringLiteral("table_race"),
                                                   [](const RoomTableState &s) {
                                                       return s.copyWith({.isOpen = false, .isClosed = true});
                                                   });
        co_await close;
    });
    EXPECT_EQ(charge("table_race", "c1", "p1", 10), kClosedMessage);
    EXPECT_TRUE(stored("table_race")->payments.isEmpty());
    EXPECT_TRUE(movements("c1").isEmpty());
}

// Settling a ticket on an account closes it: refused while articles wait to be sent, also when
// they were added on another device between the check and the transaction. A part is taken.
TEST_F(PaymentActionsTest, AnAccountChargeThatWouldCloseWithUnsentArticlesWritesNothing)
{
    const QString refusal = QStringLiteral("Impossible de cloturer tant que des articles ne sont pas envoyes.");
    seedCustomer("c1");
    // The total is 10 plus 20 times 15.5, so 320, and "wait" has not been sent. Charging 320 would
    // settle and close the ticket, so it is refused; charging 20 leaves 300 to pay and is
    // accepted.
    seed(openTable("table_unsent", 1).copyWith({.lines = QList<orders::RoomOrderLine>{
        productLine("sent", 10), productLine("wait", 15.5, 20, {QStringLiteral("cuisine")},
                                             orders::RoomLineSendStatus::pending)}}));
    EXPECT_EQ(charge("table_unsent", "c1", "p1", 320), refusal);
    EXPECT_TRUE(stored("table_unsent")->payments.isEmpty());
    EXPECT_EQ(charge("table_unsent", "c1", "p2", 20), "Paiement enregistre. Reste : 300.00 EUR.");
    EXPECT_EQ(stored("table_unsent")->payments.size(), 1);

    seed(tableWithTotal("table_race", 30, 2));
    Device other = makeDevice(QStringLiteral("user-2"));
    m_device.documents->runBeforeNextTransactionRead(QStringLiteral("customers/c1"), [other]() -> QCoro::Task<void> {
        auto adding = other.repository->updateTable(
            QStringLiteral("add_line"), QStringLiteral("table_race"), [](const RoomTableState &s) {
                auto lines = s.lines;
                // Priced 0.0, so the total stays 30 and the charge of 30 still settles the ticket;
                // only the pending status can cause the refusal.
                lines.append(productLine("late", 0.0, 1, {QStringLiteral("bar")}, orders::RoomLineSendStatus::pending));
                return s.copyWith({.lines = lines});
            });
        co_await adding;
    });
    EXPECT_EQ(charge("table_race", "c1", "p3", 30), refusal);
    EXPECT_TRUE(stored("table_race")->payments.isEmpty());
    // The one debit is the 20 charged with "p2"; "p1" and "p3" left nothing.
    EXPECT_EQ(movements("c1").size(), 1);
}

TEST_F(PaymentActionsTest, MarkPaidAndUnpaid)
{
    seed(tableWithTotal("table_m", 25));
    EXPECT_EQ(runTask(m_payments.markPaid("table_m", "card", " ")), "Ticket marque comme regle (Paiement).");
    auto state = stored("table_m");
    EXPECT_TRUE(state->isPaid);
    EXPECT_DOUBLE_EQ(state->paidTotal(), 25);
    EXPECT_EQ(state->paymentMethod, RoomPaymentMethod::card);
    EXPECT_EQ(lastAction("table_m"), "mark_paid");

    pay("table_m", 5);
    EXPECT_EQ(runTask(m_payments.markUnpaid("table_m")), "Ticket repasse en non regle.");
    state = stored("table_m");
    EXPECT_FALSE(state->isPaid);
    EXPECT_TRUE(state->payments.isEmpty());
    EXPECT_EQ(state->paymentMethod, std::nullopt);
    EXPECT_EQ(state->paymentMethodKey, std::nullopt);
    EXPECT_EQ(state->paidAt, std::nullopt);
    EXPECT_EQ(runTask(m_payments.markUnpaid("table_none_y")), "Ticket introuvable.");
}

TEST_F(PaymentActionsTest, MarkUnpaidChecksTheStoredSessionAgain)
{
    // This device's list holds the session without the account charge another device made.
    seed(tableWithTotal("table_u", 20));
    ASSERT_TRUE(waitUntil([&] { return m_controller->tables().size() == 1; }));
    const auto local = m_controller->tables().first();
    orders::RoomPaymentEntry charged{.id = "p", .amount = 20, .methodKey = "account", .createdAt = m_clock->now(),
                                     .customerId = "c"};
    const auto withCharge = local.copyWith({.payments = QList{charged}});
    // Stops the updates before the charged version is stored, so the list keeps a ticket without
    // the charge. The refusal then has to come from the stored session.
    m_controller->dispose();
    seed(withCharge);
    EXPECT_EQ(runTask(m_payments.markUnpaid("table_u")), "Impossible : une part de ce ticket est sur un compte client.");
    EXPECT_EQ(stored("table_u")->revision, 0);
    EXPECT_EQ(stored("table_u")->payments.size(), 1);
}

TEST_F(PaymentActionsTest, DiscountsAreKeptWithinTheTotal)
{
    seed(tableWithTotal("table_d", 30));
    // The rows run on one ticket of 30 without a new seed, each replacing the discount before it.
    // An amount is held between 0 and the total: 50 becomes 30, and -5 becomes 0, which also drops
    // the label "Oubli". For percentages the second number is a ceiling: 20 with 25 gives 20% of
    // 30 = 6, and 20 with 10 gives 10% = 3. That 3 comes from the full 30, not from what the
    // earlier discount of 6 left.
    const struct {
        std::function<QCoro::Task<QString>()> apply;
        QString message;
        double amount;
        std::optional<QString> label;
    } cases[] = {
        {[&] { return m_discounts.applyDiscountAmount("table_d", std::nullopt, 50); }, "Remise appliquee : -30.00 EUR", 30,
         "Remise montant"},
        {[&] { return m_discounts.applyDiscountAmount("table_d", " Fidelite ", 5); }, "Remise appliquee : -5.00 EUR", 5,
         "Fidelite"},
        {[&] { return m_discounts.applyDiscountAmount("table_d", "Oubli", -5); }, "Remise retiree.", 0, std::nullopt},
        {[&] { return m_discounts.applyDiscountPercent("table_d", 20, 25); }, "Remise appliquee : -6.00 EUR", 6,
         "Remise 20.00%"},
        {[&] { return m_discounts.applyDiscountPercent("table_d", 20, 10, "  Ami "); }, "Remise appliquee : -3.00 EUR",
         3, "Ami"},
        {[&] { return m_discounts.clearDiscount("table_d"); }, "Remise retiree.", 0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(runTask(c.apply()), c.message);
        const auto state = stored("table_d");
        EXPECT_DOUBLE_EQ(state->discountAmount, c.amount);
        EXPECT_EQ(state->discountLabel, c.label);
        EXPECT_EQ(state->discountedAt.has_value(), c.amount > 0);
        // Percent discounts and removals are logged under this same action.
        EXPECT_EQ(lastAction("table_d"), "apply_discount_amount");
    }
    EXPECT_EQ(runTask(m_discounts.clearDiscount("table_nope_z")), "Ticket introuvable.");
}

TEST_F(PaymentActionsTest, ClosedTicketsCanStillBePaidAndDiscounted)
{
    seed(tableWithTotal("table_c", 40).copyWith({.isOpen = false, .isClosed = true}));
    EXPECT_EQ(pay("table_c", 10), "Paiement enregistre. Reste : 30.00 EUR.");
    EXPECT_EQ(runTask(m_discounts.applyDiscountAmount("table_c", std::nullopt, 30)), "Remise appliquee : -30.00 EUR");
    const auto state = stored("table_c");
    EXPECT_TRUE(state->isClosed);
    // The discount of 30 covers what the payment of 10 left of 40, yet it does not set isPaid.
    EXPECT_TRUE(state->isPaid == false);
    EXPECT_DOUBLE_EQ(state->remainingTotal(), 0.0);
}

TEST_F(PaymentActionsTest, RetriedPaymentStoresOneEntryFromItsLastRun)
{
    std::shared_ptr<testsupport::FaultyDocumentStore> conflicting;
    const Device device = makeConflictingDevice(&conflicting);
    orders::PaymentActions payments(makeController(device));
    seed(tableWithTotal("table_retry", 20));
    // Two commits fail and the third goes through, hence three attempts. Each run has to start
    // over from the stored ticket, so that one entry and revision 1 remain; adding to the result
    // of a failed run would store several.
    conflicting->failNextCommits(2);
    m_clock->advance(std::chrono::minutes(5));
    const int before = conflicting->attempts();
    // 10.0 is what was received; only the 8 paid counts against the 20, leaving 12.
    EXPECT_EQ(runTask(payments.recordPayment("table_retry", {}, "cash", "", 8, 0, 10.0, 0)),
              "Paiement enregistre. Reste : 12.00 EUR.");
    EXPECT_EQ(conflicting->attempts() - before, 3);
    const auto state = stored("table_retry");
    ASSERT_EQ(state->payments.size(), 1);
    EXPECT_EQ(state->payments[0].receivedAmount, 10.0);
    EXPECT_EQ(state->revision, 1);

    // A state error on the stored session writes nothing, whatever the retries.
    orders::RoomPaymentEntry charged{.id = "p", .amount = 5, .methodKey = "account", .customerId = "c"};
    seed(tableWithTotal("table_retry2", 20).copyWith({.payments = QList{charged}}));
    conflicting->failNextCommits(1);
    EXPECT_EQ(runTask(payments.markUnpaid("table_retry2")), "Impossible : une part de ce ticket est sur un compte client.");
    EXPECT_EQ(stored("table_retry2")->revision, 0);
}

namespace {

// Makes its payments one after another. The first arguments are taken by value because the
// coroutine outlives the call, while done and failed point to counters that must exist until it
// ends.
QCoro::Task<void> payInTurn(orders::PaymentActions payments, QString tableId, int count, int *done, int *failed)
{
    for (int i = 0; i < count; ++i) {
        try {
            auto pay = payments.recordPayment(tableId, {}, QStringLiteral("cash"), QString(), 7, 0, std::nullopt, 0);
            co_await pay;
        } catch (const docdb::CloudError &) {
            ++*failed; // gave up on contention: reported, never silent
        }
        // Counts payments that gave up as well as answered ones, so the wait for 4 * perWorker can
        // end either way.
        ++*done;
    }
}

} // namespace

TEST_F(PaymentActionsTest, TwoDevicesPayingOneTicketNeverExceedItsTotal)
{
    seed(tableWithTotal("table_shared", 50));
    Device second = makeDevice(QStringLiteral("user-2"));
    orders::PaymentActions other(makeController(second));
    int done = 0, failed = 0;
    // Four workers make 24 payments of 7, which is 168 against a total of 50, far more than the
    // ticket can take.
    const int perWorker = 6;
    std::vector<QCoro::Task<void>> workers;
    workers.push_back(payInTurn(m_payments, "table_shared", perWorker, &done, &failed));
    workers.push_back(payInTurn(m_payments, "table_shared", perWorker, &done, &failed));
    workers.push_back(payInTurn(other, "table_shared", perWorker, &done, &failed));
    workers.push_back(payInTurn(other, "table_shared", perWorker, &done, &failed));
    ASSERT_TRUE(waitUntil([&] { return done == 4 * perWorker; }));

    const auto state = stored("table_shared");
    double paid = 0;
    for (const auto &payment : state->payments)
        paid += payment.amount;
    EXPECT_LE(paid, 50.0 + 1e-9);
    const int written = 4 * perWorker - failed;
    // Seven payments make 49 and the eighth is lowered to 1. With 8 or more answered the total is
    // 50; with only 5 it would be 35.
    EXPECT_DOUBLE_EQ(state->paidTotal(), std::min(50.0, 7.0 * written)) << failed << " payments gave up on contention";
    // Every payment that did not give up and found something left was written; the later
    // ones wrote nothing.
    EXPECT_EQ(state->revision, std::min(8, written));
}
