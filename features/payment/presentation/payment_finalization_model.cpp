/*
 * Runs the print, share and close actions as coroutines started from the view, and reports each
 * result through the payment sheet's messenger. An action may end after this sheet or its caller
 * is gone, so each coroutine checks a QPointer to the model, then whether the caller is still
 * shown, before it reports. Two flags steer closing: one blocks a second close, the other records
 * that this sheet is still up.
 */
#include "payment_finalization_model.h"

#include "platform/docdb/french_error_texts.h"

#include <QPointer>

namespace payment {

PaymentFinalizationModel::PaymentFinalizationModel(PaymentFinalizationActions actions,
                                                   std::function<void(QString)> showMessage,
                                                   std::function<bool()> callerShown, QObject *parent)
    : QObject(parent), m_actions(std::move(actions)), m_showMessage(std::move(showMessage)),
      m_callerShown(std::move(callerShown))
{
}

void PaymentFinalizationModel::print()
{
    runPrint();
}

void PaymentFinalizationModel::share()
{
    runShare();
}

void PaymentFinalizationModel::finish()
{
    if (!m_closing)
        runFinish();
}

void PaymentFinalizationModel::dismiss()
{
    m_shown = false;
}

void PaymentFinalizationModel::setClosing(bool closing)
{
    if (m_closing == closing)
        return;
    m_closing = closing;
    emit closingChanged();
}

QCoro::Task<void> PaymentFinalizationModel::runPrint()
{
    QPointer<PaymentFinalizationModel> self(this);
    // The coroutine keeps its own copy of the callables, so they stay alive if the model is
    // destroyed during the wait.
    const auto actions = m_actions;
    auto printing = actions.print();
    const QString message = co_await printing;
    if (self && self->m_callerShown())
        self->m_showMessage(message);
}

QCoro::Task<void> PaymentFinalizationModel::runShare()
{
    QPointer<PaymentFinalizationModel> self(this);
    const auto actions = m_actions;
    auto sharing = actions.share();
    const auto message = co_await sharing;
    // No message means there is nothing to report.
    if (self && message && self->m_callerShown())
        self->m_showMessage(*message);
}

QCoro::Task<void> PaymentFinalizationModel::runFinish()
{
    QPointer<PaymentFinalizationModel> self(this);
    const auto actions = m_actions;
    setClosing(true);
    QString message;
    try {
        auto closing = actions.close();
        message = co_await closing;
    } catch (const std::exception &) {
        const QString failure = docdb::userErrorText(std::current_exception());
        if (!self)
            co_return;
        // A failed close makes the button usable again, but a dismissed sheet is left as it was.
        if (self->m_shown)
            self->setClosing(false);
        if (self->m_callerShown())
            self->m_showMessage(QStringLiteral("Cloture impossible : ") + failure);
        co_return;
    }
    if (!self || !self->m_callerShown())
        co_return;
    self->m_showMessage(message);
    // Success is recognised by the message text, ignoring case: one containing "Cloturee" closes
    // both sheets and leaves closing set. Another message is shown and the button is released, so
    // rewording the success text would keep the sheets open.
    if (message.toLower().contains(QStringLiteral("cloturee"))) {
        emit self->closeRequested(true);
        co_return;
    }
    if (self->m_shown)
        self->setClosing(false);
}

} // namespace payment
