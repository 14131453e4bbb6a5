#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orders {

class RoomOrdersRepository;

// What services of other areas may do with the stored sessions: read them and change
// one through the same guarded path as the order screens.
class RoomSessionsAccess {
public:
    using Change = std::function<RoomTableState(const RoomTableState &)>;

    explicit RoomSessionsAccess(std::shared_ptr<RoomOrdersRepository> repository);

    QCoro::Task<QList<RoomTableState>> readTables();
    QCoro::Task<std::optional<RoomTableState>> readTable(QString tableId);
    QCoro::Task<RoomTableState> updateTable(QString actionKey, QString tableId, Change change);

private:
    std::shared_ptr<RoomOrdersRepository> m_repository;
};

} // namespace orders
