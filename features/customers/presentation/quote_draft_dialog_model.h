#pragma once

#include "features/customers/domain/quote_draft_form.h"
#include "features/orders/domain/customer_account.h"

#include <QCoro/QCoroTask>

#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace customers {

// The quote draft dialog over one session: its fields, the customer picker's list, the
// dates and "Nouveau". "Creer" hands over the draft; "Annuler" nothing.
class QuoteDraftDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the quote creation host")
    Q_PROPERTY(QString customerName READ customerName WRITE setCustomerName NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString taxId READ taxId WRITE setTaxId NOTIFY fieldsChanged)
    Q_PROPERTY(QString vatNumber READ vatNumber WRITE setVatNumber NOTIFY fieldsChanged)
    Q_PROPERTY(QString eventLabel READ eventLabel WRITE setEventLabel NOTIFY fieldsChanged)
    Q_PROPERTY(QString depositText READ depositText WRITE setDepositText NOTIFY fieldsChanged)
    Q_PROPERTY(QString conditions READ conditions WRITE setConditions NOTIFY fieldsChanged)
    Q_PROPERTY(QString linkedChipText READ linkedChipText NOTIFY fieldsChanged)
    Q_PROPERTY(bool hasEventDate READ hasEventDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString eventDateText READ eventDateText NOTIFY fieldsChanged)
    Q_PROPERTY(QString validityText READ validityText NOTIFY fieldsChanged)
    Q_PROPERTY(bool canChooseCustomer READ canChooseCustomer NOTIFY customersChanged)

public:
    using StoreCustomer = std::function<QCoro::Task<orders::CustomerAccount>(orders::CustomerAccount)>;

    QuoteDraftDialogModel(QuoteDraftForm form, QList<orders::CustomerAccount> customers, StoreCustomer store,
                          QDateTime now, QObject *parent = nullptr);

    QString customerName() const { return m_form.customerName; }
    QString phone() const { return m_form.phone; }
    QString email() const { return m_form.email; }
    QString address() const { return m_form.address; }
    QString taxId() const { return m_form.taxId; }
    QString vatNumber() const { return m_form.vatNumber; }
    QString eventLabel() const { return m_form.eventLabel; }
    QString depositText() const { return m_form.depositText; }
    QString conditions() const { return m_form.conditions; }
    void setCustomerName(const QString &value) { assign(&QuoteDraftForm::customerName, value); }
    void setPhone(const QString &value) { assign(&QuoteDraftForm::phone, value); }
    void setEmail(const QString &value) { assign(&QuoteDraftForm::email, value); }
    void setAddress(const QString &value) { assign(&QuoteDraftForm::address, value); }
    void setTaxId(const QString &value) { assign(&QuoteDraftForm::taxId, value); }
    void setVatNumber(const QString &value) { assign(&QuoteDraftForm::vatNumber, value); }
    void setEventLabel(const QString &value) { assign(&QuoteDraftForm::eventLabel, value); }
    void setDepositText(const QString &value) { assign(&QuoteDraftForm::depositText, value); }
    void setConditions(const QString &value) { assign(&QuoteDraftForm::conditions, value); }

    // "Client lie : " and the trimmed name while an account is linked, else empty.
    QString linkedChipText() const;
    bool hasEventDate() const { return m_form.eventDate.has_value(); }
    // "dd/MM/yyyy", or "Non renseignee".
    QString eventDateText() const;
    QString validityText() const;
    bool canChooseCustomer() const { return !m_customers.isEmpty(); }

    // The date pickers' bounds: {initial, first, last} as dates.
    Q_INVOKABLE QVariantMap eventDateBounds() const;
    Q_INVOKABLE QVariantMap validityBounds() const;
    // A day outside the picker's bounds changes nothing.
    Q_INVOKABLE void pickEventDate(const QDate &day);
    Q_INVOKABLE void clearEventDate();
    Q_INVOKABLE void pickValidity(const QDate &day);

    // The picker's rows for a query: {id, displayName, details, business}.
    Q_INVOKABLE QVariantList pickerRows(const QString &query) const;
    Q_INVOKABLE void chooseCustomer(const QString &id);

    // "Nouveau": fills the account form with the starting account of the fields.
    Q_INVOKABLE void prefillNewCustomer(QObject *form) const;
    // Stores the account of the customer form (the account form dialog the application hands
    // over), adds it to the list and links it; a failure changes nothing.
    Q_INVOKABLE void createCustomer(QObject *form);

    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();

    bool isFinished() const { return m_finished; }
    // The draft once "Creer" was pressed.
    std::optional<orders::QuoteDraft> result() const { return m_result; }

signals:
    void fieldsChanged();
    void customersChanged();
    void finished();

private:
    void assign(QString QuoteDraftForm::*field, const QString &value);
    void finish(std::optional<orders::QuoteDraft> result);
    QCoro::Task<void> storeCustomer(orders::CustomerAccount account);

    QuoteDraftForm m_form;
    QList<orders::CustomerAccount> m_customers;
    StoreCustomer m_store;
    QDateTime m_now;
    std::optional<orders::QuoteDraft> m_result;
    bool m_finished = false;
};

} // namespace customers
