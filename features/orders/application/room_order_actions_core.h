#pragma once

#include "room_order_controller.h"

#include "features/orders/domain/room_table_writes.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace orders {

// What the controller's action groups share besides its change path, which they call on
// the controller itself: finding a session, the stored writes, the guard and the clock.
// A cheap value; keeps the controller alive while an action runs.
class RoomOrderActionsCore {
public:
    using Change = RoomOrderController::Change;

    explicit RoomOrderActionsCore(std::shared_ptr<RoomOrderController> controller);

    // This device's list first, else one read of the stored document.
    QCoro::Task<std::optional<RoomTableState>> findTable(QString tableId) const;
    // A change of the stored session only: a missing document writes nothing and
    // answers "Commande introuvable dans Firestore."; the result is shown at once.
    QCoro::Task<RoomTableWriteResult> mutateStoredTable(QString tableId, QString actionKey, Change change) const;
    QCoro::Task<RoomOrdersSensitiveActionGuardResult> evaluateSensitiveActionSafety(RoomOrdersSensitiveAction action,
                                                                                    QString tableId) const;
    void upsertOptimisticTable(const RoomTableState &state) const;

    RoomOrderController &controller() const { return *m_controller; }
    RoomOrdersRepository &repository() const;
    std::shared_ptr<const core::Clock> clock() const;
    QDateTime now() const;
    QString localDeviceId() const;

    static QString missingOrderMessage();
    // The write guard's refusal on a closed session.
    static QString closedOrderMessage();

private:
    std::shared_ptr<RoomOrderController> m_controller;
};

} // namespace orders
