/*
 * Takes a payment on a customer account as a coroutine that pauses at each dialog. begin() keeps
 * the account, balance and services and builds the sheet; settle() and keyboard() both enter
 * run(), which waits for the sheet's choice, records the credit, then offers a receipt or emits an
 * error message. Each question passes through the channel's request(), which parks one callback
 * until answer() or dismiss() consumes it. A flow shares ownership of the dialogs and may outlive
 * the page, so detach() cuts them off from the channel and later questions get no answer.
 */
#include "customer_collection_model.h"

#include "features/customers/domain/euro_text.h"
#include "features/payment/domain/payment_method_rules.h"

#include "platform/docdb/french_error_texts.h"
#include "platform/plugins/uncaught_error.h"

#include <QCoro/QCoroFuture>

#include <QPointer>
#include <QPromise>
#include <QVariantList>

namespace customers {

// The sheet's dialogs, shown by QML. Once the page is gone every dialog answers none.
class QmlCollectionDialogs final : public CustomerCollectionDialogs {
    using Kind = CustomerCollectionDialogChannel::DialogKind;

public:
    explicit QmlCollectionDialogs(CustomerCollectionDialogChannel *channel) : m_channel(channel) {}
    void detach() { m_channel = nullptr; }

    bool isShown() const override { return !m_channel.isNull(); }

    QCoro::Task<std::optional<payment::CashPaymentMethod>> askPaymentMethod(
        QList<payment::CashPaymentMethod> offered) override
    {
        QVariantList methods;
        for (const auto &method : offered)
            methods << QVariantMap{{QStringLiteral("key"), method.key},
                                   {QStringLiteral("label"), method.label},
                                   {QStringLiteral("icon"), payment::paymentMethodIcon(method.key)}};
        auto asking = ask(Kind::Method, {{QStringLiteral("methods"), methods}});
        const QVariant index = co_await asking;
        bool ok = false;
        const int chosen = index.toInt(&ok);
        // An invalid variant converts to 0 with ok false, so a dismissal cannot pass for the first
        // method. With three methods offered, 0 to 2 are accepted and 3 gives none.
        if (!index.isValid() || !ok || chosen < 0 || chosen >= offered.size())
            co_return std::nullopt;
        co_return offered.at(chosen);
    }
    QCoro::Task<std::optional<double>> askPaymentAmount(QString title, std::optional<double> initialValue) override
    {
        auto asking = ask(Kind::Amount,
                          {{QStringLiteral("title"), title},
                           {QStringLiteral("text"), payment::paymentAmountFieldText(initialValue)}});
        const QVariant text = co_await asking;
        if (!text.isValid())
            co_return std::nullopt;
        co_return payment::parsePaymentAmount(text.toString());
    }
    QCoro::Task<std::optional<double>> askCashReceived(double amount) override
    {
        auto asking = ask(Kind::CashReceived,
                          {{QStringLiteral("amount"), amount},
                           {QStringLiteral("text"), payment::paymentAmountFieldText(amount)}});
        const QVariant text = co_await asking;
        if (!text.isValid())
            co_return std::nullopt;
        // The 0.0001 margin absorbs rounding in doubles: for 20.00 due, 19.99 gives 19.9901 and is
        // refused, while 19.99995 passes.
        const auto received = payment::parsePaymentAmount(text.toString());
        // Less than the amount cannot settle it: taken as no answer, the sheet stays open.
        if (!received || *received + 0.0001 < amount)
            co_return std::nullopt;
        co_return received;
    }
    QCoro::Task<bool> confirmCashChange(double change, double received, double amount) override
    {
        auto asking = ask(Kind::CashChange, {{QStringLiteral("change"), change},
                                              {QStringLiteral("received"), received},
                                              {QStringLiteral("amount"), amount}});
        const QVariant confirmed = co_await asking;
        co_return confirmed.isValid() && confirmed.toBool();
    }
    QCoro::Task<bool> confirmSuspiciousAmount(QString text) override
    {
        auto asking = ask(Kind::Suspicious, {{QStringLiteral("text"), text}});
        const QVariant confirmed = co_await asking;
        co_return confirmed.isValid() && confirmed.toBool();
    }

private:
    QCoro::Task<QVariant> ask(Kind kind, QVariantMap args)
    {
        // Tested at every question, so a flow that goes on after detach() gets an invalid answer
        // at once instead of waiting for a view that is gone.
        if (!m_channel)
            co_return QVariant();
        auto requesting = m_channel->request(kind, std::move(args));
        co_return co_await requesting;
    }

    // Does not own the channel: a running flow may keep this object after the channel is
    // destroyed.
    QPointer<CustomerCollectionDialogChannel> m_channel;
};

CustomerCollectionDialogChannel::CustomerCollectionDialogChannel(QObject *parent)
    : QObject(parent), m_flowDialogs(std::make_shared<QmlCollectionDialogs>(this))
{
}

CustomerCollectionDialogChannel::~CustomerCollectionDialogChannel()
{
    // Covers a channel destroyed without its model's destructor. After an earlier detach() the
    // slot is empty and nothing is answered twice.
    detach();
}

std::shared_ptr<CustomerCollectionDialogs> CustomerCollectionDialogChannel::flowDialogs() const
{
    return m_flowDialogs;
}

void CustomerCollectionDialogChannel::detach()
{
    // The link is cut before the open dialog is dismissed: the flow this wakes may ask its next
    // question, which must not reach the view.
    m_flowDialogs->detach();
    dismiss();
}

CustomerCollectionModel::CustomerCollectionModel(QObject *parent)
    : QObject(parent)
    , m_dialogs(new CustomerCollectionDialogChannel(this))
    , m_receipt(new CustomerCollectionReceipt(*this))
{
}

CustomerCollectionModel::~CustomerCollectionModel()
{
    // Done here because child objects are deleted only in the QObject destructor, after this
    // class's own members are gone. A flow still waiting is released with no answer.
    m_dialogs->detach();
}

void CustomerCollectionModel::begin(orders::CustomerAccount account, double balance, Services services)
{
    m_account = std::move(account);
    m_balance = balance;
    m_services = std::move(services);
    // Reads the methods from m_services, since the parameter has just been moved from.
    m_sheet.emplace(m_dialogs->flowDialogs(), m_services.methods, balance);
    m_open = true;
    m_busy = false;
    emit changed();
}

QString CustomerCollectionModel::amountLabel() const
{
    // A positive balance is owed by the customer; zero or less is shown as credit.
    return m_balance > 0.0 ? QStringLiteral("Solde restant du") : QStringLiteral("Credit disponible");
}

QString CustomerCollectionModel::amountText() const
{
    // The sign is dropped because the label carries it: -12.5 shows as 12.5 under "Credit
    // disponible".
    return euroText(std::abs(m_balance));
}

bool CustomerCollectionModel::canSettle() const
{
    return m_sheet && m_sheet->canSettle();
}

QString CustomerCollectionModel::settleSubtitle() const
{
    // canSettle() also checks that a sheet exists, so amountDue() is not reached before begin().
    return canSettle() ? euroText(m_sheet->amountDue()) : QStringLiteral("Aucun solde du");
}

void CustomerCollectionModel::settle(const QString &note)
{
    if (canSettle())
        run(true, note);
}

void CustomerCollectionModel::keyboard(const QString &note)
{
    run(false, note);
}

void CustomerCollectionModel::close()
{
    // Cleared before the dismissal, so a run woken by it sees the sheet closed and records
    // nothing, whatever the flow returns.
    m_open = false;
    m_dialogs->dismiss();
    emit changed();
}

void CustomerCollectionModel::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

QCoro::Task<void> CustomerCollectionModel::run(bool settling, QString note)
{
    // One run at a time, and only on an open sheet; a second press while a dialog waits is
    // ignored.
    if (m_busy || !m_sheet || !m_open)
        co_return;
    QPointer<CustomerCollectionModel> self(this);
    auto dialogs = m_dialogs->flowDialogs();
    // Copies live in the coroutine's frame: begin() may replace the members, or the model may be
    // destroyed, while the flow is suspended.
    const auto sheet = *m_sheet;
    const auto account = *m_account;
    const double balance = m_balance;
    const auto repository = m_services.repository;
    setBusy(true);
    auto choosing = settling ? sheet.settle(note) : sheet.keyboard(note);
    const auto credit = co_await choosing;
    // The model was destroyed during the wait, so no member may be touched from here on.
    if (!self)
        co_return;
    // Reset before the choice is examined, so a cancelled choice does not leave the sheet blocked
    // as busy.
    setBusy(false);
    // Nothing chosen: the sheet stays open for another try.
    if (!credit || !m_open)
        co_return;
    // Closing before the store starts keeps a second run out: busy is already false, so the closed
    // sheet is what turns it away while the credit is being recorded.
    m_open = false;
    emit changed();
    auto storing = recordCustomerCredit(dialogs, repository(), account.id, *credit, balance);
    const auto recording = co_await storing;
    // The recording has ended either way; without the model there is just no receipt or message to
    // show.
    if (!self)
        co_return;
    // An outcome that is neither failed nor stored ends silently.
    if (recording.outcome == CreditRecording::Outcome::failed) {
        emit messageRequested(recording.message);
    } else if (recording.outcome == CreditRecording::Outcome::stored) {
        m_receipt->offer(*credit, recording.movementId);
    }
}

QCoro::Task<QVariant> CustomerCollectionDialogChannel::request(DialogKind kind, QVariantMap args)
{
    // There is a single slot for the pending callback; overwriting it unanswered would leave the
    // earlier dialog's flow without its dismissal.
    dismiss();
    auto promise = std::make_shared<QPromise<QVariant>>();
    auto future = promise->future();
    promise->start();
    // The promise is shared because std::function needs a copyable callable and QPromise can only
    // be moved.
    m_pending = [promise](const QVariant &value) {
        promise->addResult(value);
        promise->finish();
    };
    // Emitted after the slot is filled, so a view that answers from inside the signal handler
    // finds the callback.
    emit dialogRequested(kind, args);
    co_await future;
    // result() can only be read if one was added; otherwise the caller gets the same invalid
    // variant as for a dismissal.
    co_return future.resultCount() > 0 ? future.result() : QVariant();
}

void CustomerCollectionDialogChannel::answer(const QVariant &value)
{
    // The slot is emptied before the call, so a second answer finds nothing and the promise is
    // finished once.
    if (auto pending = std::exchange(m_pending, {}))
        pending(value.isValid() ? value : QVariant(true));
}

void CustomerCollectionDialogChannel::dismiss()
{
    if (auto pending = std::exchange(m_pending, {}))
        pending(QVariant());
}

CustomerCollectionReceipt::CustomerCollectionReceipt(CustomerCollectionModel &sheet) : QObject(&sheet), m_sheet(sheet)
{
}

void CustomerCollectionReceipt::offer(CustomerCreditInput credit, QString movementId)
{
    // Both values are stored before the signal, so a handler may call share() or print() straight
    // away.
    m_credit = std::move(credit);
    m_movementId = std::move(movementId);
    emit requested(euroText(m_credit->amount) + QStringLiteral(" credites."));
}

void CustomerCollectionReceipt::share()
{
    const auto &services = m_sheet.m_services;
    // Does nothing without a credit, an account or a share service. The text carries the time of
    // sharing, not that of the recording.
    if (m_credit && m_sheet.m_account && services.share)
        services.share(customerCreditReceiptText(m_sheet.m_account->displayName, *m_credit, services.now()));
}

void CustomerCollectionReceipt::print()
{
    // These checks are the precondition of printNow(), which dereferences all three without
    // testing them again.
    if (m_credit && m_sheet.m_account && m_sheet.m_services.printReceipt)
        printNow();
}

QCoro::Task<void> CustomerCollectionReceipt::printNow()
{
    // Printing may outlast the model, and this receipt with it, so after the wait only this
    // guarded pointer is used.
    QPointer<CustomerCollectionModel> sheet(&m_sheet);
    // print() drops the task, so no caller would see an exception; it is caught here and reported.
    try {
        auto printing = m_sheet.m_services.printReceipt(*m_sheet.m_account, m_credit->methodLabel, m_credit->amount,
                                                        m_movementId);
        const QString message = co_await printing;
        if (sheet)
            emit sheet->messageRequested(message);
    } catch (...) {
        plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
    }
}

} // namespace customers
