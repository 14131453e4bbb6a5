#pragma once

#include "features/customers/domain/customer_credit_collection.h"
#include "features/orders/application/customer_accounts_providers.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace customers {

// The dialogs the collection of an account waits on; the screen shows them, tests fake
// them. Each wait answers none (or false) when the dialog was dismissed.
class CustomerCollectionDialogs {
public:
    virtual ~CustomerCollectionDialogs() = default;

    // Whether the sheet (or the page) is still on screen: checked after every wait.
    virtual bool isShown() const = 0;
    virtual QCoro::Task<std::optional<payment::CashPaymentMethod>> askPaymentMethod(
        QList<payment::CashPaymentMethod> offered) = 0;
    virtual QCoro::Task<std::optional<double>> askPaymentAmount(QString title, std::optional<double> initialValue) = 0;
    virtual QCoro::Task<std::optional<double>> askCashReceived(double amount) = 0;
    virtual QCoro::Task<bool> confirmCashChange(double change, double received, double amount) = 0;
    virtual QCoro::Task<bool> confirmSuspiciousAmount(QString text) = 0;
};

// The collection sheet of one account: "Solder" the amount due or type a free amount,
// then choose how it was paid; cash asks what was handed over and confirms the change.
class CustomerCollectionSheet {
public:
    CustomerCollectionSheet(std::shared_ptr<CustomerCollectionDialogs> dialogs,
                            QList<payment::CashPaymentMethod> methods, double balance);

    double amountDue() const { return customerAmountDue(m_balance); }
    bool canSettle() const { return amountDue() > 0.0; }

    QCoro::Task<std::optional<CustomerCreditInput>> settle(QString note) const;
    QCoro::Task<std::optional<CustomerCreditInput>> keyboard(QString note) const;

private:
    QCoro::Task<std::optional<CustomerCreditInput>> chooseMethod(double amount, QString note) const;

    std::shared_ptr<CustomerCollectionDialogs> m_dialogs;
    QList<payment::CashPaymentMethod> m_methods;
    double m_balance;
};

// What became of a collection once the sheet closed.
struct CreditRecording {
    enum class Outcome { dropped, failed, stored };
    Outcome outcome = Outcome::dropped;
    QString message{};    // the failure's French text
    QString movementId{}; // the stored credit
};

// Confirms an unusual amount, then stores the credit on the account.
QCoro::Task<CreditRecording> recordCustomerCredit(std::shared_ptr<CustomerCollectionDialogs> dialogs,
                                                  std::shared_ptr<orders::CustomerAccountsStore> repository,
                                                  QString customerId, CustomerCreditInput credit, double balance);

} // namespace customers
