#pragma once

#include "features/customers/application/customer_credit_collection_flow.h"
#include "features/orders/domain/customer_account.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace customers {

class QmlCollectionDialogs;

class CustomerCollectionModel;

// The sheet's way to QML: one dialog at a time, asked for by dialogRequested and answered
// by answer() or dismiss(); the flow waits on it through flowDialogs().
class CustomerCollectionDialogChannel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the collection sheet.")

public:
    // The dialogs the sheet asks of the view.
    enum class DialogKind { None, Method, Amount, CashReceived, CashChange, Suspicious };
    Q_ENUM(DialogKind)

    explicit CustomerCollectionDialogChannel(QObject *parent);
    ~CustomerCollectionDialogChannel() override;

    std::shared_ptr<CustomerCollectionDialogs> flowDialogs() const;
    // Shows one dialog and waits for its answer (invalid: dismissed). A dialog still open is
    // answered as dismissed first.
    QCoro::Task<QVariant> request(DialogKind kind, QVariantMap args);
    Q_INVOKABLE void answer(const QVariant &value);
    Q_INVOKABLE void dismiss();
    // The sheet is going: every dialog answers none from now on.
    void detach();

signals:
    void dialogRequested(customers::CustomerCollectionDialogChannel::DialogKind kind, const QVariantMap &args);

private:
    std::shared_ptr<QmlCollectionDialogs> m_flowDialogs;
    std::function<void(const QVariant &)> m_pending;
};

// The stored credit's receipt, offered once the credit is stored: shared or printed.
class CustomerCollectionReceipt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the collection sheet.")

public:
    explicit CustomerCollectionReceipt(CustomerCollectionModel &sheet);

    // The credit just stored, under that movement id.
    void offer(CustomerCreditInput credit, QString movementId);
    Q_INVOKABLE void share();
    Q_INVOKABLE void print();

signals:
    // "Encaissement enregistre" with this line.
    void requested(const QString &amountLine);

private:
    QCoro::Task<void> printNow();

    CustomerCollectionModel &m_sheet;
    std::optional<CustomerCreditInput> m_credit;
    QString m_movementId;
};

// "Encaisser" on an account: the collection sheet, the stored credit, and its parts: the
// dialogs its flow waits on and the credit's receipt.
class CustomerCollectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the account page.")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(QString amountLabel READ amountLabel NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(bool canSettle READ canSettle NOTIFY changed)
    Q_PROPERTY(QString settleSubtitle READ settleSubtitle NOTIFY changed)
    Q_PROPERTY(customers::CustomerCollectionDialogChannel *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(customers::CustomerCollectionReceipt *receipt READ receipt CONSTANT)

public:
    using DialogKind = CustomerCollectionDialogChannel::DialogKind;

    struct Services {
        // Read once the amount is chosen: the store of the restaurant active then.
        std::function<std::shared_ptr<orders::CustomerAccountsStore>()> repository;
        QList<payment::CashPaymentMethod> methods;
        std::function<QCoro::Task<QString>(orders::CustomerAccount, QString methodLabel, double amount,
                                           QString movementId)>
            printReceipt;
        std::function<void(const QString &text)> share;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    explicit CustomerCollectionModel(QObject *parent = nullptr);
    ~CustomerCollectionModel() override;

    // Opens the sheet for the account with the page's balance.
    void begin(orders::CustomerAccount account, double balance, Services services);

    bool isOpen() const { return m_open; }
    bool isBusy() const { return m_busy; }
    QString amountLabel() const;
    QString amountText() const;
    bool canSettle() const;
    QString settleSubtitle() const;

    Q_INVOKABLE void settle(const QString &note);
    Q_INVOKABLE void keyboard(const QString &note);
    // "Fermer", or the sheet dismissed.
    Q_INVOKABLE void close();
    CustomerCollectionDialogChannel *dialogs() const { return m_dialogs; }
    CustomerCollectionReceipt *receipt() const { return m_receipt; }

signals:
    void changed();
    void messageRequested(const QString &message);

private:
    // The receipt reads the account and the services the sheet was opened with.
    friend class CustomerCollectionReceipt;

    QCoro::Task<void> run(bool settling, QString note);
    void setBusy(bool busy);

    CustomerCollectionDialogChannel *const m_dialogs;
    std::optional<CustomerCollectionSheet> m_sheet;
    std::optional<orders::CustomerAccount> m_account;
    double m_balance = 0.0;
    Services m_services;
    bool m_open = false;
    bool m_busy = false;
    CustomerCollectionReceipt *const m_receipt;
};

} // namespace customers
