#pragma once

#include "features/orders/domain/customer_account.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace payment {

// The create-or-edit form of a customer account. It only builds the account; the
// caller stores it. Fields of the other type stay in the state when hidden.
class CustomerAccountFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editMode READ editMode NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY modeChanged)
    Q_PROPERTY(bool business MEMBER m_business NOTIFY fieldsChanged)
    Q_PROPERTY(QString civility MEMBER m_civility NOTIFY fieldsChanged)
    Q_PROPERTY(QString firstName MEMBER m_firstName NOTIFY fieldsChanged)
    Q_PROPERTY(QString lastName MEMBER m_lastName NOTIFY fieldsChanged)
    Q_PROPERTY(QString companyName MEMBER m_companyName NOTIFY fieldsChanged)
    Q_PROPERTY(QString contactName MEMBER m_contactName NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString address MEMBER m_address NOTIFY fieldsChanged)
    Q_PROPERTY(QString country MEMBER m_country NOTIFY fieldsChanged)
    Q_PROPERTY(QString taxId MEMBER m_taxId NOTIFY fieldsChanged)
    Q_PROPERTY(QString vatNumber MEMBER m_vatNumber NOTIFY fieldsChanged)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY fieldsChanged)

public:
    using QObject::QObject;

    // Edit mode, with the account's values ("France" for an empty country).
    Q_INVOKABLE void setInitial(const orders::CustomerAccount &account);

    bool editMode() const { return m_initial.has_value(); }
    QString title() const;
    QString submitLabel() const;

    // The account the form describes, or none while no name can be made of it.
    std::optional<orders::CustomerAccount> submit() const;
    // Whether submit() gives an account; emits submitted with it then.
    Q_INVOKABLE bool trySubmit();

signals:
    void modeChanged();
    void fieldsChanged();
    void submitted();

private:
    std::optional<orders::CustomerAccount> m_initial;
    bool m_business = false;
    QString m_civility, m_firstName, m_lastName, m_companyName, m_contactName, m_phone, m_email, m_address;
    QString m_country = QStringLiteral("France");
    QString m_taxId, m_vatNumber, m_notes;
};

} // namespace payment
