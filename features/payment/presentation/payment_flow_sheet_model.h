#pragma once

#include "features/payment/application/payment_flow_core.h"
#include "features/payment/presentation/payment_sheet_parts.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace payment {

// The payment sheet of one order session. It shows the summary and the tiles and
// runs the payment core; its parts ask QML for each dialog (dialogs) and keep the
// account picker's customers. Closing the sheet answers every pending dialog as
// dismissed and stops the flow.
class PaymentFlowSheetModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tableId READ tableId WRITE setTableId NOTIFY sessionChanged)
    Q_PROPERTY(bool found READ found NOTIFY sessionChanged)
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY sessionChanged)
    Q_PROPERTY(QStringList chips READ chips NOTIFY sessionChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY sessionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(payment::PaymentDialogs *dialogs READ dialogs CONSTANT)
    // The active customers offered by the account picker.
    Q_PROPERTY(payment::PaymentCustomerPicker *customerPicker READ customerPicker CONSTANT)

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
    PaymentDialogs *dialogs() { return &m_dialogs; }
    PaymentCustomerPicker *customerPicker() { return &m_picker; }

    // Binds the sheet to services made elsewhere (tests, or a caller with its own).
    void useServices(PaymentFlowServices services);
    // Reads the session again (the scope does it on every change of the session).
    Q_INVOKABLE void refresh();

    // Runs a tile's action.
    Q_INVOKABLE void runTile(payment::PaymentKinds::Tile tile);
    // The sheet was closed.
    Q_INVOKABLE void close();
    bool isShown() const { return m_shown; }

signals:
    void sessionChanged();
    void busyChanged();
    void closeRequested();

protected:
    void scopeAttached() override;

private:
    void startCore();
    void runGuarded(QCoro::Task<void> task);

    QString m_tableId;
    std::optional<PaymentFlowServices> m_services;
    std::shared_ptr<PaymentFlowCore> m_core;
    std::optional<orders::RoomTableState> m_session;
    bool m_shown = true;
    PaymentDialogs m_dialogs{this};
    PaymentCustomerPicker m_picker{m_dialogs, [this] { return m_services ? m_services->customerAccounts : nullptr; },
                                   [this] { return m_shown; }, this};
    // The session, the customers and the cash register's settings.
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace payment
