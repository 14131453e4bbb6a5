#pragma once

#include "features/orders/data/numbering/order_counter.h"
#include "features/orders/domain/room_table_state.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class Clock;
}

namespace orders {

// The numbers handed to the builder of a new session.
struct NumberedTableNumbers {
    qint64 continuousNumber = 0;
    qint64 dailyNumber = 0;
};

// The only reader and writer of restaurants/{id}/room_orders. Every change is one
// transaction on the stored state; creation raises the counters in the same one.
// A cheap value: each operation works on its own copy, so it may outlive the original.
class FirestoreRoomOrdersStore {
public:
    // May run several times for one call: compute only, no other effect; may throw.
    using Change = std::function<RoomTableState(const RoomTableState &)>;
    using Builder = std::function<RoomTableState(NumberedTableNumbers)>;
    // Given the stored state read inside the transaction; true leaves it unwritten.
    using Refusal = std::function<bool(const RoomTableState &)>;

    FirestoreRoomOrdersStore(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                             QString deviceSessionId, std::shared_ptr<const core::Clock> clock);

    // uid (trimmed, "anonymous" when blank or absent) + "::" + a new UUID v4.
    static QString makeDeviceSessionId(const std::optional<QString> &uid);

    const QString &restaurantId() const { return m_restaurantId; }
    const QString &deviceSessionId() const { return m_deviceSessionId; }

    // Completes with the state written: revision = stored revision + 1, updatedAt = now.
    // With a refusal that holds for the stored state, nothing is written and the
    // stored state is the result. A blank id throws ArgumentError("tableId").
    QCoro::Task<RoomTableState> mutateTable(QString action, RoomTableState fallback, QString tableId, Change change,
                                            Refusal refusal = {});

    // Throws StateError("room_order_already_exists") when the document exists,
    // ArgumentError for a blank id or namespace.
    QCoro::Task<RoomTableState> createNumberedTable(Builder builder, QString dailyNamespace, QString tableId);

    QCoro::Task<std::optional<RoomTableState>> readTable(QString tableId);
    // Every session, open and closed, sorted.
    QCoro::Task<QList<RoomTableState>> readTables();
    // The open sessions (neither closed nor merged, attached, cancelled or quoted), one
    // complete sorted list per snapshot.
    state::Stream<QList<RoomTableState>> watchTables() const;
    // The sessions closed within the 30 days before the call, sorted like watchTables.
    state::Stream<QList<RoomTableState>> watchRecentlyClosedTables() const;
    static constexpr qint64 recentlyClosedWindowSeconds = 2592000;
    // At most `count` sessions, each one of watchRecentlyClosedTables' and together exactly its
    // first ones in its order, taken among those changed in the last day: a screenful shown
    // long before the whole list is read. Fewer (even none) when the day holds fewer.
    state::Stream<QList<RoomTableState>> watchRecentlyClosedHead(int count) const;
    static constexpr qint64 recentlyClosedHeadWindowSeconds = 86400;

    // The stored document: the session's own keys, then the five keys of the store.
    docdb::Map canonicalMap(const RoomTableState &state, const QString &action) const;

    QString tablePath(const QString &tableId) const;
    QString collectionPath() const;

    // Sessions decoded from stored documents by this store and its copies: the transactions'
    // reads, the reads and the listeners' snapshots, less the echoes of its own writes.
    qint64 sessionsDecoded() const;

    // One session to write, with the action key it is written under.
    struct TableWrite {
        RoomTableState state;
        QString action;
    };
    // Given the stored sessions in the order of the ids (nothing for a missing one);
    // answers the sessions to write. Same rules as Change: pure, may run again, may throw.
    using ManyChange = std::function<QList<TableWrite>(const QList<std::optional<RoomTableState>> &)>;
    // True when the stored session must not be written under the action.
    using ManyRefusal = std::function<bool(const RoomTableState &stored, const QString &action)>;
    struct TablesMutation {
        bool refused = false;
        // The stored sessions, in the order of the ids.
        QList<std::optional<RoomTableState>> read;
        // As written (revision raised, updatedAt = now); empty when refused.
        QList<RoomTableState> written;
    };
    // Several sessions in one transaction: all written or none. When the refusal
    // holds for one written session's stored state, nothing is written.
    // Blank ids, or a written id that was not read, throw ArgumentError("tableId").
    QCoro::Task<TablesMutation> mutateTables(QStringList tableIds, ManyChange change, ManyRefusal refusal = {});

    // (session as read, session as changed) -> the movement document; may throw.
    using MovementBuilder = std::function<docdb::Map(const RoomTableState &, const RoomTableState &)>;
    // The order and the customer's movement in one transaction. Throws
    // StateError("customer_account_missing" / "customer_account_inactive"); an
    // existing movement or a refused stored order leaves both unwritten and answers
    // the order as read. Blank ids throw ArgumentError naming the first blank one.
    QCoro::Task<RoomTableState> mutateTableWithCustomerMovement(QString customerId, RoomTableState fallback,
                                                                MovementBuilder builder, QString movementId,
                                                                QString tableId, Change change, Refusal refusal = {});
    QString customerPath(const QString &customerId) const;
    QString movementPath(const QString &customerId, const QString &movementId) const;

private:
    static QCoro::Task<TablesMutation> mutateManyAttempt(docdb::Transaction &tx, FirestoreRoomOrdersStore self,
                                                         QStringList tableIds, ManyChange change,
                                                         ManyRefusal refusal);
    static QCoro::Task<RoomTableState> movementAttempt(docdb::Transaction &tx, FirestoreRoomOrdersStore self,
                                                       QString customerId, RoomTableState fallback,
                                                       MovementBuilder builder, QString movementId, QString tableId,
                                                       Change change, Refusal refusal);
    static QCoro::Task<RoomTableState> mutateAttempt(docdb::Transaction &tx,
                                                     FirestoreRoomOrdersStore self,
                                                     QString action, RoomTableState fallback, QString tableId,
                                                     Change change, Refusal refusal);
    static QCoro::Task<RoomTableState> createAttempt(docdb::Transaction &tx,
                                                     FirestoreRoomOrdersStore self,
                                                     Builder builder, QString dailyNamespace, QString tableId);
    using Listed = std::function<QList<RoomTableState>(QList<RoomTableState> decoded)>;
    // Each snapshot decoded in the query's order, then handed to `listed`.
    state::Stream<QList<RoomTableState>> watchListed(docdb::Query query, Listed listed) const;
    RoomTableState fromSnapshot(const docdb::DocumentSnapshot &snapshot) const;
    // canonicalMap, remembered with the session so that its echo is not decoded again.
    docdb::Map writtenMap(const QString &path, const RoomTableState &state, const QString &action) const;
    // fromSnapshot for a session about to change, its lines taken from m_lines when known; the id
    // is the one the snapshot was read at, so its path need not be split again.
    RoomTableState sessionToChange(const QString &tableId, const docdb::DocumentSnapshot &snapshot) const;
    QDateTime now() const;

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    QString m_deviceSessionId;
    std::shared_ptr<const core::Clock> m_clock;
    std::shared_ptr<class StoredLinesMemo> m_lines;
    std::shared_ptr<class WrittenSessionsMemo> m_written;
};

} // namespace orders
