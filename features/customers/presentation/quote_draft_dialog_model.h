#pragma once

#include "features/orders/domain/quote_draft_form.h"
#include "features/orders/domain/customer_account.h"

#include <QCoro/QCoroTask>

#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace customers {

class QuoteDraftDialogModel;

// The draft's customer: its fields, the linked account, the picker's list and "Nouveau".
class QuoteCustomerFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the quote draft dialog")
    Q_PROPERTY(QString customerName READ customerName WRITE setCustomerName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    Q_PROPERTY(QString taxId READ taxId WRITE setTaxId NOTIFY changed)
    Q_PROPERTY(QString vatNumber READ vatNumber WRITE setVatNumber NOTIFY changed)
    Q_PROPERTY(QString linkedChipText READ linkedChipText NOTIFY changed)
    Q_PROPERTY(bool canChooseCustomer READ canChooseCustomer NOTIFY customersChanged)

public:
    using StoreCustomer = std::function<QCoro::Task<orders::CustomerAccount>(orders::CustomerAccount)>;

    QuoteCustomerFields(QuoteDraftDialogModel &dialog, orders::QuoteDraftForm &form,
                        QList<orders::CustomerAccount> customers, StoreCustomer store);

    QString customerName() const { return m_form.customerName; }
    QString phone() const { return m_form.phone; }
    QString email() const { return m_form.email; }
    QString address() const { return m_form.address; }
    QString taxId() const { return m_form.taxId; }
    QString vatNumber() const { return m_form.vatNumber; }
    void setCustomerName(const QString &value) { assign(&orders::QuoteDraftForm::customerName, value); }
    void setPhone(const QString &value) { assign(&orders::QuoteDraftForm::phone, value); }
    void setEmail(const QString &value) { assign(&orders::QuoteDraftForm::email, value); }
    void setAddress(const QString &value) { assign(&orders::QuoteDraftForm::address, value); }
    void setTaxId(const QString &value) { assign(&orders::QuoteDraftForm::taxId, value); }
    void setVatNumber(const QString &value) { assign(&orders::QuoteDraftForm::vatNumber, value); }

    // "Client lie : " and the trimmed name while an account is linked, else empty.
    QString linkedChipText() const;
    bool canChooseCustomer() const { return !m_customers.isEmpty(); }

    // The picker's rows for a query: {id, displayName, details, business}.
    Q_INVOKABLE QVariantList pickerRows(const QString &query) const;
    Q_INVOKABLE void chooseCustomer(const QString &id);
    // "Nouveau": fills the account form with the starting account of the fields.
    Q_INVOKABLE void prefillNewCustomer(QObject *form) const;
    // Stores the account of the customer form (the account form dialog the application hands
    // over), adds it to the list and links it; a failure changes nothing.
    Q_INVOKABLE void createCustomer(QObject *form);

signals:
    void changed();
    void customersChanged();

private:
    void assign(QString orders::QuoteDraftForm::*field, const QString &value);
    QCoro::Task<void> storeCustomer(orders::CustomerAccount account);

    const QuoteDraftDialogModel &m_dialog;
    orders::QuoteDraftForm &m_form;
    QList<orders::CustomerAccount> m_customers;
    StoreCustomer m_store;
};

// The event's date and the validity, each picked within its bounds.
class QuoteDraftDates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the quote draft dialog")
    Q_PROPERTY(bool hasEventDate READ hasEventDate NOTIFY changed)
    Q_PROPERTY(QString eventDateText READ eventDateText NOTIFY changed)
    Q_PROPERTY(QString validityText READ validityText NOTIFY changed)

public:
    QuoteDraftDates(orders::QuoteDraftForm &form, QDateTime now, QObject *parent);

    bool hasEventDate() const { return m_form.eventDate.has_value(); }
    // "dd/MM/yyyy", or "Non renseignee".
    QString eventDateText() const;
    QString validityText() const;
    // The date pickers' bounds: {initial, first, last} as dates.
    Q_INVOKABLE QVariantMap eventDateBounds() const;
    Q_INVOKABLE QVariantMap validityBounds() const;
    // A day outside the picker's bounds changes nothing.
    Q_INVOKABLE void pickEventDate(const QDate &day);
    Q_INVOKABLE void clearEventDate();
    Q_INVOKABLE void pickValidity(const QDate &day);

signals:
    void changed();

private:
    orders::QuoteDraftForm &m_form;
    QDateTime m_now;
};

// The quote draft dialog over one session: the customer, the dates, the event's label, the
// deposit and the conditions. "Creer" hands over the draft; "Annuler" nothing.
class QuoteDraftDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the quote creation host")
    Q_PROPERTY(QString eventLabel READ eventLabel WRITE setEventLabel NOTIFY fieldsChanged)
    Q_PROPERTY(QString depositText READ depositText WRITE setDepositText NOTIFY fieldsChanged)
    Q_PROPERTY(QString conditions READ conditions WRITE setConditions NOTIFY fieldsChanged)
    Q_PROPERTY(customers::QuoteCustomerFields *customer READ customer CONSTANT)
    Q_PROPERTY(customers::QuoteDraftDates *dates READ dates CONSTANT)

public:
    using StoreCustomer = QuoteCustomerFields::StoreCustomer;

    QuoteDraftDialogModel(orders::QuoteDraftForm form, QList<orders::CustomerAccount> customers, StoreCustomer store,
                          QDateTime now, QObject *parent = nullptr);

    QString eventLabel() const { return m_form.eventLabel; }
    QString depositText() const { return m_form.depositText; }
    QString conditions() const { return m_form.conditions; }
    void setEventLabel(const QString &value) { assign(&orders::QuoteDraftForm::eventLabel, value); }
    void setDepositText(const QString &value) { assign(&orders::QuoteDraftForm::depositText, value); }
    void setConditions(const QString &value) { assign(&orders::QuoteDraftForm::conditions, value); }
    QuoteCustomerFields *customer() const { return m_customer; }
    QuoteDraftDates *dates() const { return m_dates; }

    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();

    bool isFinished() const { return m_finished; }
    // The draft once "Creer" was pressed.
    std::optional<orders::QuoteDraft> result() const { return m_result; }

signals:
    void fieldsChanged();
    void finished();

private:
    void assign(QString orders::QuoteDraftForm::*field, const QString &value);
    void finish(std::optional<orders::QuoteDraft> result);

    orders::QuoteDraftForm m_form;
    QuoteCustomerFields *const m_customer;
    QuoteDraftDates *const m_dates;
    std::optional<orders::QuoteDraft> m_result;
    bool m_finished = false;
};

} // namespace customers
