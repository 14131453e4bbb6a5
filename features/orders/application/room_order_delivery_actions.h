#pragma once

#include "room_order_actions_core.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace orders {

// The delivery board's checks of a takeaway order, line by line, and the confirmation
// that it left. Refusals are checked on the device's copy and answer a message without
// writing; the change itself works on the stored session, so ticks made on several
// devices at once all survive.
class RoomOrderDeliveryActions {
public:
    // Answered instead of a message when the order must first be closed and settled.
    static inline const QString closeRequired = QStringLiteral("CLOSE_REQUIRED");

    explicit RoomOrderDeliveryActions(std::shared_ptr<RoomOrderController> controller);

    QCoro::Task<QString> setDeliveryLineChecked(bool checked, QString lineId, QString tableId);
    QCoro::Task<QString> setAllDeliveryLines(bool checked, QString tableId);
    QCoro::Task<QString> confirmDelivery(QString tableId);

private:
    RoomOrderActionsCore m_core;
};

} // namespace orders
