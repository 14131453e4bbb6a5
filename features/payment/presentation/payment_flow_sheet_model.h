#pragma once

#include "features/payment/application/payment_flow_core.h"
#include "features/payment/presentation/dialog_reply.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace payment {

// The payment sheet of one order session. It shows the summary and the tiles, runs
// the payment core, and asks QML for each dialog through dialogRequested; QML
// answers with answer() or dismiss(). Closing the sheet answers every pending
// dialog as dismissed and stops the flow.
class PaymentFlowSheetModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tableId READ tableId WRITE setTableId NOTIFY sessionChanged)
    Q_PROPERTY(bool found READ found NOTIFY sessionChanged)
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY sessionChanged)
    Q_PROPERTY(QStringList chips READ chips NOTIFY sessionChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY sessionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The active customers offered by the account picker.
    Q_PROPERTY(QVariantList customers READ customers NOTIFY customersChanged)
    Q_PROPERTY(bool customersLoading READ customersLoading NOTIFY customersChanged)
    Q_PROPERTY(QString customersError READ customersError NOTIFY customersChanged)

public:
    explicit PaymentFlowSheetModel(QObject *parent = nullptr);
    ~PaymentFlowSheetModel() override;

    QString tableId() const { return m_tableId; }
    void setTableId(const QString &tableId);
    bool found() const;
    QVariantList summaryRows() const;
    QStringList chips() const;
    QVariantList tiles() const;
    bool busy() const { return m_core && m_core->isBusy(); }
    QVariantList customers() const { return m_customers; }
    bool customersLoading() const { return m_customersLoading; }
    QString customersError() const { return m_customersError; }
    void setCustomers(const QList<orders::CustomerAccount> &customers);

    // "Ajouter client" in the account picker: stores the form's account and picks it.
    Q_INVOKABLE void createCustomer(QObject *form);

    // Binds the sheet to services made elsewhere (tests, or a caller with its own).
    void useServices(PaymentFlowServices services);
    // Reads the session again (the scope does it on every change of the session).
    Q_INVOKABLE void refresh();

    // Runs a tile's action by its name ("settle", "keyboard", ...).
    Q_INVOKABLE void runTile(const QString &action);
    Q_INVOKABLE void answer(const QVariant &value);
    Q_INVOKABLE void dismiss();
    // The sheet was closed.
    Q_INVOKABLE void close();
    bool isShown() const { return m_shown; }

    // For the dialog host: shows a dialog and waits for its answer (invalid: dismissed).
    QCoro::Task<QVariant> request(QString kind, QVariantMap args);
    void showSnackBar(const QString &message, std::optional<int> durationMs, std::optional<SnackBarAction> action);
    Q_INVOKABLE void runSnackBarAction();

signals:
    void sessionChanged();
    void busyChanged();
    void customersChanged();
    // kind: "method", "amount", "reason", "percentKind", "cashReceived", "cashChange", "tip",
    // "lineQuantities", "lineCheckboxes", "items", "customers", "finalization".
    void dialogRequested(const QString &kind, const QVariantMap &args);
    // durationMs 0: stays until dismissed.
    void snackBarRequested(const QString &message, int durationMs, const QString &actionLabel);
    void closeRequested();

protected:
    void scopeAttached() override;

private:
    void startCore();
    void runGuarded(QCoro::Task<void> task);
    QCoro::Task<void> storeCustomer(orders::CustomerAccount account);

    QString m_tableId;
    std::optional<PaymentFlowServices> m_services;
    std::shared_ptr<PaymentFlowCore> m_core;
    std::optional<orders::RoomTableState> m_session;
    QPointer<DialogReply> m_pending;
    std::optional<SnackBarAction> m_snackAction;
    state::Subscription m_sessionSubscription;
    state::Subscription m_customersSubscription;
    state::Subscription m_settingsSubscription;
    QVariantList m_customers;
    bool m_customersLoading = true;
    QString m_customersError;
    bool m_shown = true;
};

} // namespace payment
