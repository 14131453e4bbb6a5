/*
 * Leads a customer payment from the dialogs to the stored credit, in two stages the caller runs
 * one after the other. The sheet takes an amount, either the balance due or a typed one, and both
 * paths meet in chooseMethod, which returns a filled credit or nothing. That credit then goes to
 * recordCustomerCredit, which asks about unusual amounts before writing. Each dialog answer is
 * followed by an isShown check, so a closed screen ends the flow before the next step.
 */
#include "customer_credit_collection_flow.h"

#include "features/payment/domain/payment_method_rules.h"

#include "platform/docdb/french_error_texts.h"

namespace customers {

CustomerCollectionSheet::CustomerCollectionSheet(std::shared_ptr<CustomerCollectionDialogs> dialogs,
                                                 QList<payment::CashPaymentMethod> methods, double balance)
    : m_dialogs(std::move(dialogs)), m_methods(std::move(methods)), m_balance(balance)
{
}

QCoro::Task<std::optional<CustomerCreditInput>> CustomerCollectionSheet::settle(QString note) const
{
    // A balance of zero or a customer in credit leaves nothing to settle, so no dialog opens.
    if (!canSettle())
        co_return std::nullopt;
    auto choosing = chooseMethod(amountDue(), std::move(note));
    co_return co_await choosing;
}

QCoro::Task<std::optional<CustomerCreditInput>> CustomerCollectionSheet::keyboard(QString note) const
{
    // The local copy keeps the dialogs alive in the coroutine frame while it is suspended.
    auto dialogs = m_dialogs;
    const double due = amountDue();
    // The field is prefilled with the balance when something is owed, and left empty otherwise.
    auto asking = dialogs->askPaymentAmount(QStringLiteral("Montant encaisse"),
                                            due > 0.0 ? std::optional<double>(due) : std::nullopt);
    const auto amount = co_await asking;
    if (!amount || *amount <= 0.0 || !dialogs->isShown())
        co_return std::nullopt;
    // This call goes through the sheet after a wait, so the sheet must still exist when the amount
    // is answered.
    auto choosing = chooseMethod(*amount, std::move(note));
    co_return co_await choosing;
}

QCoro::Task<std::optional<CustomerCreditInput>> CustomerCollectionSheet::chooseMethod(double amount,
                                                                                      QString note) const
{
    auto dialogs = m_dialogs;
    auto asking = dialogs->askPaymentMethod(m_methods);
    const auto method = co_await asking;
    if (!method || !dialogs->isShown())
        co_return std::nullopt;
    CustomerCreditInput credit{.amount = amount, .methodKey = method->key, .methodLabel = method->label,
                               .note = note.trimmed()};
    // Only cash needs the two extra dialogs; other methods keep the trimmed note as it is.
    if (payment::isCashPaymentMethod(method->key)) {
        auto askingCash = dialogs->askCashReceived(amount);
        const auto received = co_await askingCash;
        if (!received || !dialogs->isShown())
            co_return std::nullopt;
        auto confirming = dialogs->confirmCashChange(cashChange(*received, amount), *received, amount);
        const bool confirmed = co_await confirming;
        if (!confirmed || !dialogs->isShown())
            co_return std::nullopt;
        // Rebuilt from the typed note: 50 received for 42.50 adds a line with the 50, while the
        // credited amount stays 42.50.
        credit.note = cashCollectionNote(note, amount, *received);
    }
    co_return credit;
}

QCoro::Task<CreditRecording> recordCustomerCredit(std::shared_ptr<CustomerCollectionDialogs> dialogs,
                                                  std::shared_ptr<orders::CustomerAccountsStore> repository,
                                                  QString customerId, CustomerCreditInput credit, double balance)
{
    // The default result has the outcome dropped, which tells a cancelled collection from a failed
    // one.
    if (credit.amount <= 0.0 || !dialogs->isShown())
        co_return CreditRecording{};
    if (isSuspiciousCreditAmount(credit.amount, balance)) {
        auto confirming = dialogs->confirmSuspiciousAmount(suspiciousCreditAmountText(credit.amount, balance));
        const bool confirmed = co_await confirming;
        if (!confirmed || !dialogs->isShown())
            co_return CreditRecording{};
    }
    // Only the write is covered: an exception from the confirmation above reaches the caller. Once
    // the write succeeds the screen is no longer checked, so a stored credit is reported even if
    // the sheet has closed.
    try {
        auto adding = repository->addCredit(customerId, credit.amount, credit.methodKey, credit.methodLabel,
                                            credit.note);
        const QString id = co_await adding;
        co_return CreditRecording{.outcome = CreditRecording::Outcome::stored, .movementId = id};
    } catch (...) {
        co_return CreditRecording{.outcome = CreditRecording::Outcome::failed,
                                  .message = collectionFailureMessage(
                                      docdb::userErrorText(std::current_exception()))};
    }
}

} // namespace customers
