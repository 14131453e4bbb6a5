/*
 * Shows the payment sheet's dialogs as awaitable requests and lets the customer picker store a new
 * account. A request creates a reply, leaves it in m_pending and emits a signal; answer() or
 * dismiss() finishes that reply, which resumes the waiting coroutine with the value. The picker
 * uses the same pending reply: once an account is stored, it finishes the reply with the new id
 * and name, as if the row had been picked.
 */
#include "payment_sheet_parts.h"

#include "features/payment/application/payment_flow_services.h"
#include "features/payment/presentation/customer_account_form_model.h"

#include "platform/docdb/french_error_texts.h"

#include <QCoroSignal>

namespace payment {

QCoro::Task<QVariant> PaymentDialogs::request(PaymentKinds::Dialog kind, QVariantMap args)
{
    // There is one slot for a pending reply, so the earlier caller must be released before it is
    // overwritten: answer() could no longer reach it.
    if (m_pending)
        m_pending->finish(QVariant());
    auto reply = std::make_shared<DialogReply>();
    // The coroutine owns the reply and m_pending only observes it. When the coroutine ends, the
    // QPointer turns null and a late answer() does nothing.
    m_pending = reply.get();
    emit dialogRequested(kind, args);
    // A slot may answer during the emit. Waiting for finished() after it has fired would never
    // resume.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &DialogReply::finished);
    co_return reply->value();
}

void PaymentDialogs::answer(const QVariant &value)
{
    // An invalid value means dismissed, so a dialog confirmed without a value is answered with
    // true.
    if (m_pending)
        m_pending->finish(value.isValid() ? value : QVariant(true));
}

void PaymentDialogs::dismiss()
{
    if (m_pending)
        m_pending->finish(QVariant());
}

void PaymentDialogs::showSnackBar(const QString &message, std::optional<int> durationMs,
                                  std::optional<SnackBarAction> action)
{
    // Stored before the signal, so the label below comes from the member, not the moved-from
    // parameter. A message without an action clears the previous one.
    m_snackAction = std::move(action);
    emit snackBarRequested(message, durationMs.value_or(0), m_snackAction ? m_snackAction->label : QString());
}

void PaymentDialogs::runSnackBarAction()
{
    if (m_snackAction)
        m_snackAction->run();
}

PaymentCustomerPicker::PaymentCustomerPicker(PaymentDialogs &dialogs,
                                             std::function<std::shared_ptr<orders::CustomerAccountsStore>()> repository,
                                             std::function<bool()> shown, QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_repository(std::move(repository)), m_shown(std::move(shown))
{
}

void PaymentCustomerPicker::setCustomers(const QList<orders::CustomerAccount> &customers)
{
    QVariantList rows;
    for (const auto &customer : customers) {
        const bool business = customer.type == orders::CustomerAccountType::business;
        rows.append(QVariantMap{{QStringLiteral("id"), customer.id},
                                {QStringLiteral("displayName"), customer.displayName},
                                {QStringLiteral("business"), business},
                                {QStringLiteral("typeLabel"), business ? QStringLiteral("Professionnel")
                                                                       : QStringLiteral("Particulier")}});
    }
    m_customers.setRows(rows);
    // Fresh rows end both the loading state and any earlier error.
    setState(false, QString());
}

void PaymentCustomerPicker::setState(bool loading, const QString &error)
{
    m_loading = loading;
    m_error = error;
    emit changed();
}

void PaymentCustomerPicker::create(QObject *form)
{
    // A form of another type casts to null and is ignored, as is any call while there is no
    // repository.
    auto *customerForm = qobject_cast<CustomerAccountFormModel *>(form);
    if (!customerForm || !m_repository())
        return;
    // The task is not awaited: create() returns at the first suspension and the storing goes on by
    // itself.
    if (const auto account = customerForm->submit())
        store(*account);
}

QCoro::Task<void> PaymentCustomerPicker::store(orders::CustomerAccount account)
{
    // The picker, the sheet and the dialog can all go away during the await, so each is checked
    // again afterwards; the local repository pointer keeps the store alive meanwhile.
    QPointer<PaymentCustomerPicker> self(this);
    const auto repository = m_repository();
    QPointer<DialogReply> picker = m_dialogs.pending();
    try {
        auto creating = repository->createCustomer(std::move(account));
        const auto stored = co_await creating;
        // Only the dialog that was open when storing began is answered. If it was closed or
        // replaced, the account stays stored but is not picked.
        if (self && self->m_shown() && picker && picker == self->m_dialogs.pending())
            picker->finish(QVariantMap{{QStringLiteral("id"), stored.id},
                                       {QStringLiteral("displayName"), stored.displayName}});
    } catch (const std::exception &) {
        // The picker stays open; the failure is told.
        if (self && self->m_shown())
            self->m_dialogs.showSnackBar(docdb::userErrorText(std::current_exception()), 4000, std::nullopt);
    }
}

} // namespace payment
