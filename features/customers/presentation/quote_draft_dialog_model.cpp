#include "quote_draft_dialog_model.h"

#include "features/customers/presentation/customer_form_account.h"


#include <QPointer>

namespace customers {

namespace {

const QString dayFormat = QStringLiteral("dd/MM/yyyy");

QString customerDetails(const orders::CustomerAccount &account)
{
    QStringList parts;
    for (const QString &part : {account.phone, account.email})
        if (!part.trimmed().isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" - "));
}

bool within(const QDate &day, const QVariantMap &bounds)
{
    return day.isValid() && day >= bounds.value(QStringLiteral("first")).toDate()
        && day <= bounds.value(QStringLiteral("last")).toDate();
}

} // namespace

QuoteDraftDialogModel::QuoteDraftDialogModel(QuoteDraftForm form, QList<orders::CustomerAccount> customers,
                                             StoreCustomer store, QDateTime now, QObject *parent)
    : QObject(parent)
    , m_form(std::move(form))
    , m_customers(std::move(customers))
    , m_store(std::move(store))
    , m_now(std::move(now))
{
}

void QuoteDraftDialogModel::assign(QString QuoteDraftForm::*field, const QString &value)
{
    if (m_form.*field == value)
        return;
    m_form.*field = value;
    emit fieldsChanged();
}

QString QuoteDraftDialogModel::linkedChipText() const
{
    if (m_form.linkedCustomerId.isEmpty())
        return {};
    return QStringLiteral("Client lie : ") + m_form.customerName.trimmed();
}

QString QuoteDraftDialogModel::eventDateText() const
{
    return m_form.eventDate ? m_form.eventDate->toString(dayFormat) : QStringLiteral("Non renseignee");
}

QString QuoteDraftDialogModel::validityText() const
{
    return m_form.validUntil.toString(dayFormat);
}

QVariantMap QuoteDraftDialogModel::eventDateBounds() const
{
    return {{QStringLiteral("initial"), m_form.eventDate ? m_form.eventDate->date() : m_now.date()},
            {QStringLiteral("first"), m_now.addDays(-1).date()},
            {QStringLiteral("last"), m_now.addDays(730).date()}};
}

QVariantMap QuoteDraftDialogModel::validityBounds() const
{
    return {{QStringLiteral("initial"), m_form.validUntil.date()},
            {QStringLiteral("first"), m_now.date()},
            {QStringLiteral("last"), m_now.addDays(365).date()}};
}

void QuoteDraftDialogModel::pickEventDate(const QDate &day)
{
    if (!within(day, eventDateBounds()))
        return;
    m_form.eventDate = QDateTime(day, QTime(0, 0));
    emit fieldsChanged();
}

void QuoteDraftDialogModel::clearEventDate()
{
    m_form.eventDate.reset();
    emit fieldsChanged();
}

void QuoteDraftDialogModel::pickValidity(const QDate &day)
{
    if (!within(day, validityBounds()))
        return;
    m_form.validUntil = QDateTime(day, QTime(0, 0));
    emit fieldsChanged();
}

QVariantList QuoteDraftDialogModel::pickerRows(const QString &query) const
{
    QVariantList rows;
    for (const auto &account : filterQuoteCustomers(m_customers, query))
        rows << QVariantMap{{QStringLiteral("id"), account.id},
                            {QStringLiteral("displayName"), account.displayName},
                            {QStringLiteral("details"), customerDetails(account)},
                            {QStringLiteral("business"), account.type == orders::CustomerAccountType::business}};
    return rows;
}

void QuoteDraftDialogModel::chooseCustomer(const QString &id)
{
    for (const auto &account : m_customers) {
        if (account.id == id) {
            m_form.applyCustomer(account);
            emit fieldsChanged();
            return;
        }
    }
}

void QuoteDraftDialogModel::prefillNewCustomer(QObject *form) const
{
    if (!form)
        return;
    // Handed over as the form's starting account: the form opens as "Modifier client", its
    // result keeping the empty id of an account not stored yet.
    QMetaObject::invokeMethod(form, "setInitial", Q_ARG(orders::CustomerAccount, m_form.startingAccount()));
}

void QuoteDraftDialogModel::createCustomer(QObject *form)
{
    if (!form || !m_store)
        return;
    if (auto account = customerAccountOfForm(*form))
        storeCustomer(std::move(*account));
}

QCoro::Task<void> QuoteDraftDialogModel::storeCustomer(orders::CustomerAccount account)
{
    QPointer<QuoteDraftDialogModel> self(this);
    try {
        auto storing = m_store(std::move(account));
        const orders::CustomerAccount stored = co_await storing;
        if (!self || self->m_finished)
            co_return;
        self->m_customers.append(stored);
        self->m_form.applyCustomer(stored);
        emit self->customersChanged();
        emit self->fieldsChanged();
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
    if (m_finished)
        return;
    m_finished = true;
    m_result = std::move(result);
    emit finished();
}

} // namespace customers
