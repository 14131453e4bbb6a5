// The repository's writes spanning more than one document.
#include "room_orders_repository.h"

namespace orders {

QCoro::Task<RoomTablesWriteResult> RoomOrdersRepository::updateTables(QStringList tableIds,
                                                                      FirestoreRoomOrdersStore::ManyChange change)
{
    const std::shared_ptr<FirestoreRoomOrdersStore> store = m_store;
    // The guard runs on the sessions the transaction reads, so every session is
    // checked at the moment all of them are written.
    FirestoreRoomOrdersStore::ManyRefusal refusal = [](const RoomTableState &stored, const QString &action) {
        return refusesStoredChange(stored, action);
    };
    auto write = store->mutateTables(std::move(tableIds), std::move(change), std::move(refusal));
    const FirestoreRoomOrdersStore::TablesMutation mutation = co_await write;
    RoomTablesWriteResult result;
    result.written = !mutation.refused;
    result.message = mutation.refused ? closedRemotelyMessage() : QString();
    result.read = mutation.read;
    result.tables = mutation.written;
    co_return result;
}

QCoro::Task<RoomTableState> RoomOrdersRepository::updateTableWithCustomerMovement(
    QString customerId, FirestoreRoomOrdersStore::MovementBuilder builder, QString movementId, QString tableId,
    Change change)
{
    const std::shared_ptr<FirestoreRoomOrdersStore> store = m_store;
    const QString action = QStringLiteral("record_customer_account_payment");
    auto guardTask = writeGuard(store, action, tableId);
    const RoomOrdersWriteGuardResult guard = co_await guardTask;
    if (!guard.allowed)
        co_return guard.remoteState.value_or(fallbackTable(tableId));

    // Checked again on the order the transaction reads: a close in between wins.
    FirestoreRoomOrdersStore::Refusal refusal = [action](const RoomTableState &stored) {
        return refusesStoredChange(stored, action);
    };
    auto write = store->mutateTableWithCustomerMovement(std::move(customerId), fallbackTable(tableId),
                                                        std::move(builder), std::move(movementId), tableId,
                                                        std::move(change), std::move(refusal));
    co_return co_await write;
}

} // namespace orders
