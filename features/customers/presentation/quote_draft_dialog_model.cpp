/*
 * Edits one quote draft form held by the dialog, while the customer and date parts work on it by
 * reference. Text setters signal only real changes, dates must fall within bounds, and a new
 * customer is stored asynchronously before being linked. accept() and cancel() both end in
 * finish(), where the first call decides the result and wakes whoever waits on finished().
 */
#include "quote_draft_dialog_model.h"

#include "features/customers/presentation/customer_form_account.h"


#include <QPointer>

namespace customers {

namespace {

const QString dayFormat = QStringLiteral("dd/MM/yyyy");

QString customerDetails(const orders::CustomerAccount &account)
{
    QStringList parts;
    // Blank parts are skipped, so the separator appears only between two values: an account with
    // just an email shows the email alone.
    for (const QString &part : {account.phone, account.email})
        if (!part.trimmed().isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" - "));
}

bool within(const QDate &day, const QVariantMap &bounds)
{
    // Both ends are included, and an invalid day is refused.
    return day.isValid() && day >= bounds.value(QStringLiteral("first")).toDate()
        && day <= bounds.value(QStringLiteral("last")).toDate();
}

// Writes one text field of the form; false when it already held that text.
bool assignField(orders::QuoteDraftForm &form, QString orders::QuoteDraftForm::*field, const QString &value)
{
    if (form.*field == value)
        return false;
    form.*field = value;
    return true;
}

} // namespace

// m_form is declared before the two parts, so it is already built when they bind their references
// to it.
QuoteDraftDialogModel::QuoteDraftDialogModel(orders::QuoteDraftForm form, QList<orders::CustomerAccount> customers,
                                             StoreCustomer store, QDateTime now, QObject *parent)
    : QObject(parent)
    , m_form(std::move(form))
    , m_customer(new QuoteCustomerFields(*this, m_form, std::move(customers), std::move(store)))
    , m_dates(new QuoteDraftDates(m_form, std::move(now), this))
{
}

void QuoteDraftDialogModel::assign(QString orders::QuoteDraftForm::*field, const QString &value)
{
    // Writing the same text emits nothing, so a bound field that writes back what it has just read
    // does not set off another round.
    if (assignField(m_form, field, value))
        emit fieldsChanged();
}

QuoteCustomerFields::QuoteCustomerFields(QuoteDraftDialogModel &dialog, orders::QuoteDraftForm &form,
                                         QList<orders::CustomerAccount> customers, StoreCustomer store)
    : QObject(&dialog), m_dialog(dialog), m_form(form), m_customers(std::move(customers)), m_store(std::move(store))
{
}

void QuoteCustomerFields::assign(QString orders::QuoteDraftForm::*field, const QString &value)
{
    if (assignField(m_form, field, value))
        emit changed();
}

QuoteDraftDates::QuoteDraftDates(orders::QuoteDraftForm &form, QDateTime now, QObject *parent)
    : QObject(parent), m_form(form), m_now(std::move(now))
{
}

QString QuoteCustomerFields::linkedChipText() const
{
    if (m_form.linkedCustomerId.isEmpty())
        return {};
    return QStringLiteral("Client lie : ") + m_form.customerName.trimmed();
}

QString QuoteDraftDates::eventDateText() const
{
    return m_form.eventDate ? m_form.eventDate->toString(dayFormat) : QStringLiteral("Non renseignee");
}

QString QuoteDraftDates::validityText() const
{
    return m_form.validUntil.toString(dayFormat);
}

QVariantMap QuoteDraftDates::eventDateBounds() const
{
    // Proposes the date already chosen, else today. Yesterday is the earliest day and 730 days
    // ahead the latest; day 731 is refused. m_now is fixed at construction, so the bounds stay put
    // while the dialog is open.
    return {{QStringLiteral("initial"), m_form.eventDate ? m_form.eventDate->date() : m_now.date()},
            {QStringLiteral("first"), m_now.addDays(-1).date()},
            {QStringLiteral("last"), m_now.addDays(730).date()}};
}

QVariantMap QuoteDraftDates::validityBounds() const
{
    // Unlike the event, validity cannot start yesterday: it runs from today to 365 days ahead.
    return {{QStringLiteral("initial"), m_form.validUntil.date()},
            {QStringLiteral("first"), m_now.date()},
            {QStringLiteral("last"), m_now.addDays(365).date()}};
}

void QuoteDraftDates::pickEventDate(const QDate &day)
{
    // Checked here as well as offered to the picker, so a day passed by any other route obeys the
    // same bounds.
    if (!within(day, eventDateBounds()))
        return;
    // Only the day matters; the time is set to midnight.
    m_form.eventDate = QDateTime(day, QTime(0, 0));
    emit changed();
}

void QuoteDraftDates::clearEventDate()
{
    m_form.eventDate.reset();
    emit changed();
}

void QuoteDraftDates::pickValidity(const QDate &day)
{
    if (!within(day, validityBounds()))
        return;
    m_form.validUntil = QDateTime(day, QTime(0, 0));
    emit changed();
}

QVariantList QuoteCustomerFields::pickerRows(const QString &query) const
{
    QVariantList rows;
    for (const auto &account : orders::filterQuoteCustomers(m_customers, query))
        rows << QVariantMap{{QStringLiteral("id"), account.id},
                            {QStringLiteral("displayName"), account.displayName},
                            {QStringLiteral("details"), customerDetails(account)},
                            {QStringLiteral("business"), account.type == orders::CustomerAccountType::business}};
    return rows;
}

void QuoteCustomerFields::chooseCustomer(const QString &id)
{
    // An id that is not in the list leaves the form untouched.
    for (const auto &account : m_customers) {
        if (account.id == id) {
            m_form.applyCustomer(account);
            // The account is written straight to the form, past assign(), so one signal refreshes
            // all the customer fields.
            emit changed();
            return;
        }
    }
}

void QuoteCustomerFields::prefillNewCustomer(QObject *form) const
{
    if (!form)
        return;
    // Handed over as the form's starting account: the form opens as "Modifier client", its
    // result keeping the empty id of an account not stored yet.
    QMetaObject::invokeMethod(form, "setInitial", Q_ARG(orders::CustomerAccount, m_form.startingAccount()));
}

void QuoteCustomerFields::createCustomer(QObject *form)
{
    if (!form || !m_store)
        return;
    // A form from which no name can be made gives no account, and nothing is stored.
    if (auto account = customerAccountOfForm(*form))
        storeCustomer(std::move(*account));
}

QCoro::Task<void> QuoteCustomerFields::storeCustomer(orders::CustomerAccount account)
{
    // The dialog and this part may be destroyed while the store is working.
    QPointer<QuoteCustomerFields> self(this);
    try {
        // Inside the try, so a failure while starting the store is handled like one during the
        // wait.
        auto storing = m_store(std::move(account));
        const orders::CustomerAccount stored = co_await storing;
        // Once the dialog is finished its result is fixed, so the account stays stored but is not
        // linked to the draft.
        if (!self || self->m_dialog.isFinished())
            co_return;
        self->m_customers.append(stored);
        self->m_form.applyCustomer(stored);
        // The list may have just gained its first account, which turns canChooseCustomer true.
        emit self->customersChanged();
        emit self->changed();
    } catch (...) {
        // The dialog stays as it was.
    }
}

void QuoteDraftDialogModel::accept()
{
    finish(m_form.draft());
}

void QuoteDraftDialogModel::cancel()
{
    finish(std::nullopt);
}

void QuoteDraftDialogModel::finish(std::optional<orders::QuoteDraft> result)
{
    // Only the first end counts: cancelling after accepting does not erase the draft.
    if (m_finished)
        return;
    m_finished = true;
    // The flag and the result are set before the signal, because a listener reads them as soon as
    // it wakes.
    m_result = std::move(result);
    emit finished();
}

} // namespace customers
