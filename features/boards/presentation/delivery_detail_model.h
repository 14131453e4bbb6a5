#pragma once

#include "delivery_rules.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace boards {

// The delivery detail of one order: its state, the tick of every line to hand over and
// the confirmation. It follows the live order, and keeps the last copy it saw once the
// live list no longer holds it.
class DeliveryDetailModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString orderId READ orderId WRITE setOrderId NOTIFY orderIdChanged)
    // Empty without an order; else title, subtitle, status, pillText, chips, lines,
    // ticksEnabled, confirmForm.
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)

public:
    using ScopedViewModel::ScopedViewModel;

    QString orderId() const { return m_orderId; }
    void setOrderId(const QString &id);
    QVariantMap detail() const { return m_detail; }
    const std::optional<orders::RoomTableState> &order() const { return m_order; }
    // The detail built with a copy of the order: shown while the live list lacks it.
    void showOrder(const orders::RoomTableState &order);

    Q_INVOKABLE void toggleLine(const QString &lineId, bool ticked);
    Q_INVOKABLE void setAll(bool ticked);
    // The main button: the confirmation when offered, else the check.
    Q_INVOKABLE void pressMain();
    Q_INVOKABLE void openOrder();

    void showMessage(const QString &message) const;

signals:
    void orderIdChanged();
    void detailChanged();
    // "Commande non cloturee".
    void closeRequiredDialogRequested();

protected:
    void scopeAttached() override;

private:
    void follow();
    void refresh();
    void confirm();
    void blocked();
    QVariantMap buildDetail(const orders::RoomTableState &order) const;

    state::Subscription m_subscription;
    QString m_orderId;
    std::optional<orders::RoomTableState> m_order;
    QVariantMap m_detail;
};

} // namespace boards
