/*
 * Takes a customer's payment from the collection sheet to the stored credit movement, with
 * scripted answers in place of the dialogs. The sheet asks for a method, an amount and, for cash,
 * the sum handed over, and returns a credit input or nothing. recordCustomerCredit then takes that
 * input, asks for confirmation when the amount looks unusual, and writes through the repository.
 * The two steps are separate, so a sheet that returns a credit has not stored anything yet. Tests
 * set the answers before a call and read the recorded questions after it.
 */
#include "features/customers/application/customer_credit_collection_flow.h"
#include "features/orders/data/customer_accounts_repository.h"

#include "support/fake_clock.h"
#include "support/recorder.h"
#include "support/run_task.h"
#include "support/test_store.h"

#include <gtest/gtest.h>


using namespace customers;
using testsupport::runTask;

namespace {

// Answers each dialog from a script and records what the flow showed.
class ScriptedDialogs final : public CustomerCollectionDialogs {
public:
    bool isShown() const override { return shown; }
    // Records the offered keys before answering, then picks the method whose key matches
    // methodKey. A key that was not offered gives no value, which acts like a cancelled dialog.
    QCoro::Task<std::optional<payment::CashPaymentMethod>> askPaymentMethod(
        QList<payment::CashPaymentMethod> offered) override
    {
        offeredKeys.clear();
        for (const auto &method : offered)
            offeredKeys << method.key;
        for (const auto &method : offered)
            if (method.key == methodKey)
                co_return method;
        co_return std::nullopt;
    }
    // Keeps the suggested amount apart from the typed one, so a test can check the suggestion and
    // still answer something else.
    QCoro::Task<std::optional<double>> askPaymentAmount(QString title, std::optional<double> initial) override
    {
        amountTitle = title;
        amountInitial = initial;
        co_return typedAmount;
    }
    QCoro::Task<std::optional<double>> askCashReceived(double amount) override
    {
        cashDue = amount;
        co_return received;
    }
    // Accepts the change every time, so cancelling cash is scripted through an empty received
    // value instead.
    QCoro::Task<bool> confirmCashChange(double change, double, double) override
    {
        shownChange = change;
        co_return true;
    }
    // Appends rather than overwrites, so a test can count how often the question was asked.
    QCoro::Task<bool> confirmSuspiciousAmount(QString text) override
    {
        suspiciousTexts << text;
        co_return confirmSuspicious;
    }

    bool shown = true;
    QString methodKey = QStringLiteral("card");
    std::optional<double> typedAmount;
    std::optional<double> received;
    bool confirmSuspicious = true;
    QStringList offeredKeys;
    QString amountTitle;
    std::optional<double> amountInitial;
    double cashDue = 0.0;
    // Starts at a value no real change can have, which tells "not shown" from a change of 0.
    double shownChange = -1.0;
    QStringList suspiciousTexts;
};

class CustomerCreditCollectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orders::CustomerAccount customer;
        customer.lastName = QStringLiteral("Dupont");
        customerId = runTask(repository->createCustomer(customer)).id;
    }
    // Builds a new sheet for each call over the shared dialogs; only the balance varies.
    CustomerCollectionSheet sheet(double balance) const
    {
        return CustomerCollectionSheet(dialogs, collectionPaymentMethods(payment::CashRegisterSettings::defaults()),
                                       balance);
    }
    QList<orders::CustomerAccountMovement> stored()
    {
        testsupport::Recorder<QList<orders::CustomerAccountMovement>> recorder(repository->watchMovements(customerId));
        // ASSERT_TRUE can't be used in a function that returns a value, so a timeout is reported
        // here and the next line avoids calling last() on an empty list.
        EXPECT_TRUE(recorder.waitForValue());
        return recorder.values.isEmpty() ? QList<orders::CustomerAccountMovement>{} : recorder.values.last();
    }

    // The repository's initializer uses the store and the clock, so both must stay declared above
    // it.
    testsupport::TestStore test;
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime));
    std::shared_ptr<orders::CustomerAccountsRepository> repository =
        std::make_shared<orders::CustomerAccountsRepository>(test.store, QStringLiteral("resto-1"), clock);
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    QString customerId;
};

} // namespace

TEST_F(CustomerCreditCollectionTest, SettlingRecordsTheBalanceWithTheChosenMethodAndNoAccountMethod)
{
    // Settling asks for no amount: the full balance of 80 becomes the credit, and the note loses
    // its outer blanks.
    const auto credit = runTask(sheet(80.0).settle(QStringLiteral("  merci  ")));
    ASSERT_TRUE(credit.has_value());
    EXPECT_EQ(*credit, (CustomerCreditInput{80.0, QStringLiteral("card"), QStringLiteral("Carte bancaire"),
                                            QStringLiteral("merci")}));
    // The customer account is not offered as a means of paying off that same account, which leaves
    // six methods.
    EXPECT_FALSE(dialogs->offeredKeys.contains(QStringLiteral("account")));
    EXPECT_EQ(dialogs->offeredKeys.size(), 6);

    const auto recording = runTask(recordCustomerCredit(dialogs, repository, customerId, *credit, 80.0));
    ASSERT_EQ(recording.outcome, CreditRecording::Outcome::stored);
    // An amount equal to the balance, and not large in itself, is stored without a question.
    EXPECT_TRUE(dialogs->suspiciousTexts.isEmpty());
    const auto movements = stored();
    ASSERT_EQ(movements.size(), 1);
    EXPECT_EQ(movements.first().id, recording.movementId);
    EXPECT_EQ(movements.first().amount, 80.0);
    EXPECT_EQ(movements.first().paymentMethodLabel, "Carte bancaire");
    EXPECT_EQ(movements.first().note, "merci");
}

TEST_F(CustomerCreditCollectionTest, NothingOwedDisablesSettlingAndTheKeyboardStartsEmpty)
{
    // Zero and a negative balance, where the customer is in credit, behave alike: there is nothing
    // to settle, but an advance can still be typed, with no amount suggested.
    for (const double balance : {0.0, -20.0}) {
        const auto collection = sheet(balance);
        EXPECT_FALSE(collection.canSettle());
        EXPECT_FALSE(runTask(collection.settle({})).has_value());
        dialogs->typedAmount = 50.0;
        const auto credit = runTask(collection.keyboard({}));
        EXPECT_EQ(dialogs->amountTitle, "Montant encaisse");
        EXPECT_FALSE(dialogs->amountInitial.has_value());
        ASSERT_TRUE(credit.has_value());
        EXPECT_EQ(credit->amount, 50.0);
    }
    dialogs->typedAmount = 30.0;
    runTask(sheet(80.0).keyboard({}));
    // The balance is a suggestion; the typed amount may be lower, as 30 is here.
    EXPECT_EQ(dialogs->amountInitial, std::optional<double>(80.0));
    // Zero, a negative amount and a cancelled keyboard all end without a credit.
    for (const auto typed : {std::optional<double>(0.0), std::optional<double>(-5.0), std::optional<double>()}) {
        dialogs->typedAmount = typed;
        EXPECT_FALSE(runTask(sheet(80.0).keyboard({})).has_value());
    }
}

TEST_F(CustomerCreditCollectionTest, CashAsksWhatWasHandedOverAndNotesTheSurplus)
{
    dialogs->methodKey = QStringLiteral("cash");
    dialogs->typedAmount = 35.0;
    dialogs->received = 50.0;
    auto credit = runTask(sheet(80.0).keyboard(QStringLiteral("acompte")));
    ASSERT_TRUE(credit.has_value());
    // With 35 due and 50 handed over, the change is 15. The credit stays at 35, not 50, and the
    // sum received survives as a second line of the note.
    EXPECT_EQ(dialogs->cashDue, 35.0);
    EXPECT_DOUBLE_EQ(dialogs->shownChange, 15.0);
    EXPECT_EQ(credit->amount, 35.0);
    EXPECT_EQ(credit->note, "acompte\nRecu 50.00 EUR");

    // The exact sum leaves no surplus, so nothing is added to the note.
    dialogs->received = 35.0;
    credit = runTask(sheet(80.0).keyboard({}));
    ASSERT_TRUE(credit.has_value());
    EXPECT_EQ(credit->note, "");

    // Cancelling the cash dialog drops the credit, even though method and amount were already
    // chosen.
    dialogs->received.reset();
    EXPECT_FALSE(runTask(sheet(80.0).keyboard({})).has_value());
}

TEST_F(CustomerCreditCollectionTest, UnusualAmountsAreConfirmedFirst)
{
    struct Case {
        double amount;
        double balance;
        bool asks;
    };
    // One cent above the balance is tolerated, two are not. 1250 asks although it matches the
    // balance exactly, and 1000 asks with a negative balance, so a large amount is unusual by
    // itself. With nothing owed, 50 passes: exceeding a zero balance is no reason to ask.
    for (const auto &[amount, balance, asks] : {Case{80.02, 80.0, true}, Case{80.01, 80.0, false},
                                                 Case{1250.0, 1250.0, true}, Case{50.0, 0.0, false},
                                                 Case{1000.0, -5.0, true}}) {
        // The texts pile up from one call to the next, so they are cleared to count this case
        // alone.
        dialogs->suspiciousTexts.clear();
        const auto recording = runTask(recordCustomerCredit(
            dialogs, repository, customerId, {amount, QStringLiteral("card"), QStringLiteral("Carte"), {}}, balance));
        // The balance passed in decides, not the stored movements, which grow with every case of
        // this loop.
        EXPECT_EQ(dialogs->suspiciousTexts.size(), asks ? 1 : 0) << amount;
        EXPECT_EQ(recording.outcome, CreditRecording::Outcome::stored);
    }
    EXPECT_EQ(suspiciousCreditAmountText(80.02, 80.0),
              "Montant saisi : 80.02 EUR\nSolde restant du : 80.00 EUR\n\n"
              "Ce montant semble inhabituel. Confirmer l encaissement ?");
    // The balance line disappears when nothing is owed.
    EXPECT_EQ(suspiciousCreditAmountText(1000.0, 0.0),
              "Montant saisi : 1000.00 EUR\n\nCe montant semble inhabituel. Confirmer l encaissement ?");

    // Five credits are already stored by now, so the refusal is checked against this count, not
    // against zero.
    const auto before = stored().size();
    dialogs->confirmSuspicious = false;
    const auto refused = runTask(recordCustomerCredit(
        dialogs, repository, customerId, {2000.0, QStringLiteral("card"), QStringLiteral("Carte"), {}}, 10.0));
    EXPECT_EQ(refused.outcome, CreditRecording::Outcome::dropped);
    EXPECT_EQ(stored().size(), before);
}

TEST_F(CustomerCreditCollectionTest, ARefusedCreditReadsAsTheScreenSaysAndWritesNothing)
{
    runTask(repository->deactivateCustomer(customerId));
    const CustomerCreditInput credit{20.0, QStringLiteral("card"), QStringLiteral("Carte"), {}};
    // The amount equals the balance, so no confirmation gets in the way of the repository's
    // refusal.
    auto recording = runTask(recordCustomerCredit(dialogs, repository, customerId, credit, 20.0));
    EXPECT_EQ(recording.outcome, CreditRecording::Outcome::failed);
    EXPECT_EQ(recording.message, "Ce client est desactive. Reactivez-le avant d encaisser.");
    // A deactivated customer has a message of its own that says what to do; an unknown id gets the
    // general one.
    recording = runTask(recordCustomerCredit(dialogs, repository, QStringLiteral("nobody"), credit, 20.0));
    EXPECT_EQ(recording.message, "Impossible d enregistrer l encaissement.");
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(CustomerCreditCollectionTest, AGoneScreenStopsTheFlow)
{
    dialogs->shown = false;
    // The scripted dialogs would still answer here, so the stop can only come from isShown().
    EXPECT_FALSE(runTask(sheet(80.0).settle({})).has_value());
    const auto recording = runTask(recordCustomerCredit(
        dialogs, repository, customerId, {20.0, QStringLiteral("card"), QStringLiteral("Carte"), {}}, 20.0));
    // A vanished screen counts as dropped, like a declined confirmation, and not as failed: no
    // error needs to be shown.
    EXPECT_EQ(recording.outcome, CreditRecording::Outcome::dropped);
    EXPECT_TRUE(stored().isEmpty());
}
