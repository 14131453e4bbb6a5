#pragma once

#include "room_order_actions_core.h"

#include "features/catalog/domain/printer_role.h"
#include "features/orders/domain/room_order_send_status.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace orders {

// The controller's send-status actions, called once a production print is confirmed.
// Each marks only the lines handed to that print (lines added meanwhile elsewhere stay
// pending) and writes nothing when the controller's copy shows nothing to move; the
// change itself applies the same transition to the stored lines.
class RoomOrderPrintActions {
public:
    explicit RoomOrderPrintActions(std::shared_ptr<RoomOrderController> controller);

    QCoro::Task<void> markPendingBarAsSent(QString tableId, QStringList lineIds);
    QCoro::Task<void> markPendingKitchenAsSent(QString tableId, QStringList lineIds);
    QCoro::Task<void> markPendingAllAsSent(QString tableId, QStringList lineIds);
    // Nothing for the cash register.
    QCoro::Task<void> markPendingLineIdsForRoleAsSent(QString tableId, QStringList lineIds, catalog::PrinterRole role);
    // Once per session: nothing when already claimed.
    QCoro::Task<void> markSuiteClaimed(QString tableId);

private:
    static QCoro::Task<void> markPrinted(RoomOrderActionsCore core, QString tableId,
                                         QString actionKey, QSet<QString> lineIds, ProductionPrint print);

    RoomOrderActionsCore m_core;
};

} // namespace orders
