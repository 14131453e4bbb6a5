#pragma once

#include "features/payment/application/payment_dialog_host.h"
#include "features/payment/presentation/dialog_reply.h"
#include "features/payment/presentation/payment_kinds.h"

#include "core/widgets/kit/map_rows_model.h"
#include "features/orders/domain/customer_account.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace orders {
class CustomerAccountsStore;
} // namespace orders

namespace payment {

// The payment sheet's way to QML: one dialog at a time, asked for by dialogRequested and
// answered with answer() or dismiss(), and the snack bar with its action.
class PaymentDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the payment sheet")

public:
    using QObject::QObject;

    // Shows a dialog and waits for its answer (invalid: dismissed). A dialog still open is
    // answered as dismissed first.
    QCoro::Task<QVariant> request(PaymentKinds::Dialog kind, QVariantMap args);
    Q_INVOKABLE void answer(const QVariant &value);
    Q_INVOKABLE void dismiss();
    // The dialog waiting for its answer, if any.
    DialogReply *pending() const { return m_pending; }
    void showSnackBar(const QString &message, std::optional<int> durationMs, std::optional<SnackBarAction> action);
    Q_INVOKABLE void runSnackBarAction();

signals:
    void dialogRequested(payment::PaymentKinds::Dialog kind, const QVariantMap &args);
    // durationMs 0: stays until dismissed.
    void snackBarRequested(const QString &message, int durationMs, const QString &actionLabel);

private:
    QPointer<DialogReply> m_pending;
    std::optional<SnackBarAction> m_snackAction;
};

// The account picker's list: the active customers, and "Ajouter client", which stores the
// form's account and picks it.
class PaymentCustomerPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the payment sheet")
    // {id, displayName, business, typeLabel}
    Q_PROPERTY(kit::MapRowsModel *customers READ customers CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // `repository`: none while the sheet has no services; `shown`: the sheet is open.
    PaymentCustomerPicker(PaymentDialogs &dialogs, std::function<std::shared_ptr<orders::CustomerAccountsStore>()> repository,
                          std::function<bool()> shown, QObject *parent);

    kit::MapRowsModel *customers() { return &m_customers; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    void setCustomers(const QList<orders::CustomerAccount> &customers);
    // Still loading, or failed with this text.
    void setState(bool loading, const QString &error);
    Q_INVOKABLE void create(QObject *form);

signals:
    void changed();

private:
    QCoro::Task<void> store(orders::CustomerAccount account);

    PaymentDialogs &m_dialogs;
    std::function<std::shared_ptr<orders::CustomerAccountsStore>()> m_repository;
    std::function<bool()> m_shown;
    kit::MapRowsModel m_customers{{"displayName", "business", "typeLabel"}};
    bool m_loading = true;
    QString m_error;
};

} // namespace payment
