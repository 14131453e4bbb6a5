#pragma once

#include "room_order_actions_core.h"

#include "features/orders/domain/room_table_duplicates.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace orders {

// Resolving a duplicate-number conflict: keep the sessions apart, or merge them.
// Both write the session documents; the lists follow through the stream.
class DuplicateTableActions {
public:
    explicit DuplicateTableActions(std::shared_ptr<RoomOrderController> controller);

    // Each session gets the pair keys added to its stored keys; done once one holds them.
    QCoro::Task<QString> keepTablesSeparate(RoomTableDuplicateConflict conflict);
    // The stored sources folded into the stored destination in one transaction;
    // any of them closed in the store: nothing written, the guard's message.
    QCoro::Task<QString> mergeTables(QString destinationTableId, QStringList sourceTableIds);

private:
    RoomOrderActionsCore m_core;
};

} // namespace orders
