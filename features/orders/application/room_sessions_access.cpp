/*
 * Hands each read and change of the stored sessions straight to the shared repository and returns
 * the repository's own task, so a result or an exception reaches the caller just as the repository
 * produced it.
 */
#include "room_sessions_access.h"

#include "features/orders/data/room_orders_repository.h"

namespace orders {

RoomSessionsAccess::RoomSessionsAccess(std::shared_ptr<RoomOrdersRepository> repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<QList<RoomTableState>> RoomSessionsAccess::readTables()
{
    return m_repository->readTables();
}

QCoro::Task<std::optional<RoomTableState>> RoomSessionsAccess::readTable(QString tableId)
{
    return m_repository->readTable(std::move(tableId));
}

QCoro::Task<RoomTableState> RoomSessionsAccess::updateTable(QString actionKey, QString tableId, Change change)
{
    return m_repository->updateTable(std::move(actionKey), std::move(tableId), std::move(change));
}

} // namespace orders
