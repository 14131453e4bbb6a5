// The writes of the order store that span more than one document: several
// sessions at once, and a session with a customer account's movement.
#include "firestore_room_orders_store.h"

#include "room_orders_normalization.h"
#include "features/orders/domain/store_errors.h"

#include "platform/docdb/document_path.h"

namespace orders {

namespace {

const QString kIdMustNotBeEmpty = QStringLiteral("Must not be empty.");

// Trims before testing, so an id made only of spaces is refused like an empty one, while " t1 "
// passes on as "t1". The error carries the untrimmed value, which shows what the caller really
// sent.
QString checkedId(const QString &id, const QString &name)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(name, kIdMustNotBeEmpty, id);
    return trimmed;
}

// Keeps the order of first appearance: {" t1", "t2", "t1"} gives {"t1", "t2"}. That order counts,
// because mutateManyAttempt pairs each id with its read state by index.
QStringList checkedDistinctIds(const QStringList &ids)
{
    QStringList distinct;
    for (const QString &id : ids) {
        const QString trimmed = checkedId(id, QStringLiteral("tableId"));
        if (!distinct.contains(trimmed))
            distinct.append(trimmed);
    }
    // A blank id has already thrown inside the loop, so only an empty input list gets here.
    if (distinct.isEmpty())
        throw ArgumentError(QStringLiteral("tableId"), kIdMustNotBeEmpty);
    return distinct;
}

} // namespace

QString FirestoreRoomOrdersStore::customerPath(const QString &customerId) const
{
    const QString restaurant = docdb::paths::child(QStringLiteral("restaurants"), m_restaurantId);
    return docdb::paths::child(docdb::paths::child(restaurant, QStringLiteral("customers")), customerId);
}

QString FirestoreRoomOrdersStore::movementPath(const QString &customerId, const QString &movementId) const
{
    return docdb::paths::child(docdb::paths::child(customerPath(customerId), QStringLiteral("movements")), movementId);
}

QCoro::Task<FirestoreRoomOrdersStore::TablesMutation>
FirestoreRoomOrdersStore::mutateTables(QStringList tableIds, ManyChange change, ManyRefusal refusal)
{
    // A copy in the coroutine frame, so that nothing after the suspension depends on this object
    // still existing.
    const FirestoreRoomOrdersStore self = *this;
    const QStringList ids = checkedDistinctIds(tableIds);
    // The lambda only forwards. mutateManyAttempt takes all but the transaction by value, so its
    // own frame owns what it needs, and the captured originals stay unchanged for another run of
    // the body.
    auto body = [self, ids, change, refusal](docdb::Transaction &tx) {
        return mutateManyAttempt(tx, self, ids, change, refusal);
    };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

// One run of the transaction body in three steps: read all the sessions, let change decide on the
// writes, then number and store them. It works on copies and fills a fresh mutation, so a repeated
// run starts from new reads.
QCoro::Task<FirestoreRoomOrdersStore::TablesMutation>
FirestoreRoomOrdersStore::mutateManyAttempt(docdb::Transaction &tx, FirestoreRoomOrdersStore self,
                                            QStringList tableIds, ManyChange change, ManyRefusal refusal)
{
    TablesMutation mutation;
    for (const QString &id : tableIds) {
        const docdb::DocumentSnapshot snapshot = co_await tx.get(self.tablePath(id));
        const bool stored = snapshot.exists && !snapshot.data.isEmpty();
        // A missing or empty document still takes its place as nullopt, which keeps read aligned
        // with tableIds.
        mutation.read.append(stored ? std::optional<RoomTableState>(self.fromSnapshot(snapshot)) : std::nullopt);
    }

    const QList<TableWrite> writes = change(mutation.read);
    const QDateTime now = self.now();
    for (const TableWrite &write : writes) {
        // change may return fewer writes than there were sessions, and in another order, so the
        // stored state is found by id. The id must equal the trimmed one exactly.
        const qsizetype index = tableIds.indexOf(write.state.id);
        if (index < 0)
            throw ArgumentError(QStringLiteral("tableId"), QStringLiteral("Must be one of the sessions read."),
                                write.state.id);
        const std::optional<RoomTableState> &stored = mutation.read.at(index);
        // Only a stored session can be refused; an absent one has no state to judge. One refusal
        // drops the whole batch: no set has been issued yet, and written is cleared so that the
        // result lists no session as saved.
        if (stored && refusal && refusal(*stored, write.action)) {
            mutation.refused = true;
            mutation.written.clear();
            co_return mutation;
        }
        // The revision follows the stored document, whatever revision change put in its state:
        // stored 4 gives 5, and a session not yet stored gets 1.
        const qint64 revision = (stored ? stored->revision : 0) + 1;
        mutation.written.append(write.state.copyWith({.revision = revision, .updatedAt = now}));
    }
    // A separate loop, because a refusal or an unknown id in the last write must still find the
    // transaction without any set.
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const QString path = self.tablePath(writes.at(i).state.id);
        tx.set(path, self.writtenMap(path, mutation.written.at(i), writes.at(i).action));
    }
    co_return mutation;
}

// The three ids are checked before the transaction starts, so a blank one costs no read. The work
// itself is done in movementAttempt, which may run more than once.
QCoro::Task<RoomTableState> FirestoreRoomOrdersStore::mutateTableWithCustomerMovement(
    QString customerId, RoomTableState fallback, MovementBuilder builder, QString movementId, QString tableId,
    Change change, Refusal refusal)
{
    const FirestoreRoomOrdersStore self = *this;
    const QString table = checkedId(tableId, QStringLiteral("tableId"));
    const QString customer = checkedId(customerId, QStringLiteral("customerId"));
    const QString movement = checkedId(movementId, QStringLiteral("movementId"));
    auto body = [self, customer, fallback, builder, movement, table, change, refusal](docdb::Transaction &tx) {
        return movementAttempt(tx, self, customer, fallback, builder, movement, table, change, refusal);
    };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

// Charges a session to a customer account. The account is checked first, then the session and the
// movement are read, and only then are both written. Returning early with the state as read means
// that nothing was stored.
QCoro::Task<RoomTableState> FirestoreRoomOrdersStore::movementAttempt(docdb::Transaction &tx,
                                                                      FirestoreRoomOrdersStore self, QString customerId,
                                                                      RoomTableState fallback, MovementBuilder builder,
                                                                      QString movementId, QString tableId,
                                                                      Change change, Refusal refusal)
{
    const docdb::DocumentSnapshot customer = co_await tx.get(self.customerPath(customerId));
    if (!customer.exists || customer.data.isEmpty())
        throw StateError(QStringLiteral("customer_account_missing"));
    // Only an explicit false blocks the account; a missing field or one of another type counts as
    // active.
    const docdb::Value active = customer.data.value(QStringLiteral("active"));
    if (active.isBool() && !active.toBool())
        throw StateError(QStringLiteral("customer_account_inactive"));

    const QString orderPath = self.tablePath(tableId);
    const docdb::DocumentSnapshot order = co_await tx.get(orderPath);
    const QString path = self.movementPath(customerId, movementId);
    const docdb::DocumentSnapshot movement = co_await tx.get(path);
    const bool stored = order.exists && !order.data.isEmpty();
    // Without a stored session the caller's fallback becomes the starting state, and its revision
    // becomes the base for the next one.
    const RoomTableState read = stored ? self.fromSnapshot(order) : fallback;
    // One debit per payment id: a second charge with the same id changes nothing.
    if (movement.exists)
        co_return read;
    // The fallback is not put to refusal. This test comes after the one for an existing movement,
    // so a repeated payment returns the session even if it would now be refused.
    if (stored && refusal && refusal(read))
        co_return read;

    const RoomTableState changed = change(read);
    // A session read at revision 4 is stored at 5. Unlike in mutateManyAttempt, a fallback's own
    // revision counts here.
    const RoomTableState result = changed.copyWith({.revision = read.revision + 1, .updatedAt = self.now()});
    // The builder gets the states before and after the change, so the movement can be derived from
    // their difference.
    const docdb::Map movementMap = builder(read, result);
    // Both sets belong to one transaction, so the session cannot be stored as charged without its
    // movement, nor the movement without the session.
    tx.set(orderPath, self.writtenMap(orderPath, result, QStringLiteral("record_customer_account_payment")));
    tx.set(path, movementMap);
    co_return result;
}

} // namespace orders
