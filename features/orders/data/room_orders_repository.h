#pragma once

#include "firestore_room_orders_store.h"
#include "features/orders/domain/room_orders_guards.h"
#include "features/orders/domain/room_table_writes.h"

#include "features/orders/data/numbering/lease_service.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace core {
class TimerFactory;
}

namespace orders {

// The one entry point for reading and writing order sessions: the store plus the
// guard against changing a session another device closed, and numbering calls
// that give nothing instead of failing.
class RoomOrdersRepository {
public:
    using Change = FirestoreRoomOrdersStore::Change;
    using Builder = FirestoreRoomOrdersStore::Builder;

    static constexpr std::chrono::milliseconds numberingTimeout{8000};

    RoomOrdersRepository(std::shared_ptr<FirestoreRoomOrdersStore> store,
                         std::shared_ptr<numbering::LeaseService> leaseService,
                         std::shared_ptr<core::TimerFactory> timers);

    const FirestoreRoomOrdersStore &store() const { return *m_store; }

    // The state written, or, when the session is closed remotely and the action is
    // not accepted there, the stored state unchanged (also when it closed between
    // the guard's read and the transaction).
    QCoro::Task<RoomTableState> updateTable(QString actionKey, QString tableId, Change change);
    // Overwrites the session with the given state, through updateTable; false when
    // the write guard let nothing be written.
    QCoro::Task<bool> saveTable(RoomTableState state, QString actionKey);
    // As updateTable, telling whether the change was written.
    QCoro::Task<RoomTableWriteResult> updateTableReporting(QString actionKey, QString tableId, Change change);
    // Several sessions in one transaction, refused as a whole (nothing written, the
    // guard's message) when one of them is closed remotely and its action is not
    // accepted there.
    QCoro::Task<RoomTablesWriteResult> updateTables(QStringList tableIds, FirestoreRoomOrdersStore::ManyChange change);
    // A charge to a customer account: the session and the debit movement in one
    // transaction, under the action "record_customer_account_payment".
    QCoro::Task<RoomTableState> updateTableWithCustomerMovement(QString customerId,
                                                                FirestoreRoomOrdersStore::MovementBuilder builder,
                                                                QString movementId, QString tableId, Change change);

    QCoro::Task<std::optional<RoomTableState>> readTable(QString tableId);
    QCoro::Task<QList<RoomTableState>> readTables();
    state::Stream<QList<RoomTableState>> watchTables() const;
    state::Stream<QList<RoomTableState>> watchRecentlyClosedTables() const;
    state::Stream<QList<RoomTableState>> watchRecentlyClosedHead(int count) const;

    // Nothing for a blank scope or service key, after 8 s, or on a cloud error.
    QCoro::Task<std::optional<RoomTableState>> createNumberedOrder(Builder builder, QString scope, QString serviceKey,
                                                                   OrderSessionKind kind, QString tableId);
    // Nothing for a blank scope or service key, after 8 s, or on any failure.
    QCoro::Task<std::optional<OrderNumberReservation>> reserveOrderNumbers(QString scope, QString serviceKey,
                                                                           OrderSessionKind kind);

    QCoro::Task<RoomOrdersWriteGuardResult> evaluateWriteGuard(QString actionKey, QString tableId);
    QCoro::Task<RoomOrdersSensitiveActionGuardResult> evaluateSensitiveActionGuard(RoomOrdersSensitiveAction action,
                                                                                   QString tableId);

private:
    static QCoro::Task<RoomOrdersWriteGuardResult> writeGuard(std::shared_ptr<FirestoreRoomOrdersStore> store,
                                                              QString actionKey, QString tableId);
    // The session a change starts from when its document does not exist.
    static RoomTableState fallbackTable(const QString &tableId);
    static std::optional<QString> localSensitiveActionBlock(RoomOrdersSensitiveAction action,
                                                            const RoomTableState &state);

    std::shared_ptr<FirestoreRoomOrdersStore> m_store;
    std::shared_ptr<numbering::LeaseService> m_leaseService;
    std::shared_ptr<core::TimerFactory> m_timers;
};

} // namespace orders
