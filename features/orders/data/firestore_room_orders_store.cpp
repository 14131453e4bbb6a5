#include "firestore_room_orders_store.h"

#include "room_orders_normalization.h"
#include "room_table_decode_cache.h"
#include "features/orders/domain/store_errors.h"

#include "core/format/iso_date_time.h"
#include "core/session/document_watch.h"
#include "core/time/clock.h"
#include "features/orders/data/numbering/order_number_namespaces.h"
#include "features/orders/domain/room_table_sorting.h"
#include "platform/docdb/document_path.h"

#include <QHash>
#include <QMutex>
#include <QUuid>

#include <atomic>

namespace orders {

namespace {

const QString kTableIdName = QStringLiteral("tableId");
const QString kMustNotBeEmpty = QStringLiteral("Must not be empty.");

QString checkedTableId(const QString &tableId)
{
    const QString trimmed = tableId.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(kTableIdName, kMustNotBeEmpty, tableId);
    return trimmed;
}

QList<RoomTableState> sortedTables(QList<RoomTableState> tables)
{
    return sortTables(tables);
}

} // namespace

// The lines of the session last changed here, in both forms: a change that leaves the lines
// alone (most do) neither reads nor writes them again. A list is known by identity (its
// implicitly shared data, held here so that it cannot be reused), and a pair is served only
// once writing the lines read gave back exactly what was read.
class StoredLinesMemo {
public:
    QList<RoomOrderLine> read(const docdb::Map &map)
    {
        const docdb::Value stored = map.value(QStringLiteral("lines"));
        const docdb::Array *array = stored.asArray();
        QMutexLocker lock(&m_mutex);
        if (array && m_settled && m_settled->stored.isSharedWith(*array))
            return m_settled->lines;
        lock.unlock();
        QList<RoomOrderLine> lines = RoomTableState::linesFromMap(map);
        lock.relock();
        if (array)
            m_read = Pair{lines, *array};
        return lines;
    }

    // The map's lines are the pair's: written here, so in the program's own form.
    bool holdsSettled(const docdb::Map &map)
    {
        const docdb::Value stored = map.value(QStringLiteral("lines"));
        const docdb::Array *array = stored.asArray();
        QMutexLocker lock(&m_mutex);
        return array && m_settled && m_settled->stored.isSharedWith(*array);
    }

    docdb::Array write(const QList<RoomOrderLine> &lines)
    {
        QMutexLocker lock(&m_mutex);
        if (m_settled && lines.isSharedWith(m_settled->lines))
            return m_settled->stored;
        const std::optional<Pair> read = m_read;
        lock.unlock();
        docdb::Array stored = RoomTableState::linesToArray(lines);
        if (!read || !lines.isSharedWith(read->lines) || !(stored == read->stored))
            return stored;
        // The stored lines read and written back are the same: this pair holds both ways.
        lock.relock();
        m_settled = read;
        return read->stored;
    }

private:
    struct Pair {
        QList<RoomOrderLine> lines;
        docdb::Array stored;
    };
    QMutex m_mutex;
    std::optional<Pair> m_read;
    std::optional<Pair> m_settled;
};

// The sessions as this device last wrote them, by path. The listeners' echo of a write holds the
// map written, only stamped with the server's time (which the reader never reads): it is the
// session written and needs no decoding again. The same memo counts the decodings.
class WrittenSessionsMemo {
public:
    void remember(const QString &path, const docdb::Map &written, const RoomTableState &state)
    {
        QMutexLocker lock(&m_mutex);
        // Only the last writes matter: their echoes come next.
        if (m_entries.size() >= kKept && !m_entries.contains(path))
            m_entries.clear();
        m_entries.insert(path, Entry{written, state});
    }

    std::optional<RoomTableState> echoOf(const QString &path, const docdb::Map &data)
    {
        QMutexLocker lock(&m_mutex);
        const auto known = m_entries.constFind(path);
        if (known == m_entries.cend() || !sameButServerTime(known->written, data))
            return std::nullopt;
        return known->state;
    }

    void countDecode() { m_decodes.fetch_add(1, std::memory_order_relaxed); }
    qint64 decodes() const { return m_decodes.load(std::memory_order_relaxed); }

private:
    static constexpr qsizetype kKept = 64;

    static bool sameButServerTime(const docdb::Map &a, const docdb::Map &b)
    {
        auto left = a.cbegin();
        auto right = b.cbegin();
        for (;;) {
            if (left != a.cend() && left.key() == kServerTimeField)
                ++left;
            if (right != b.cend() && right.key() == kServerTimeField)
                ++right;
            if (left == a.cend() || right == b.cend())
                return left == a.cend() && right == b.cend();
            if (left.key() != right.key() || !(left.value() == right.value()))
                return false;
            ++left;
            ++right;
        }
    }

    struct Entry {
        docdb::Map written;
        RoomTableState state;
    };
    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    std::atomic<qint64> m_decodes{0};
};

FirestoreRoomOrdersStore::FirestoreRoomOrdersStore(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                                                   QString deviceSessionId, std::shared_ptr<const core::Clock> clock)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId)),
      m_deviceSessionId(std::move(deviceSessionId)), m_clock(std::move(clock)),
      m_lines(std::make_shared<StoredLinesMemo>()), m_written(std::make_shared<WrittenSessionsMemo>())
{
}

QString FirestoreRoomOrdersStore::makeDeviceSessionId(const std::optional<QString> &uid)
{
    const QString trimmed = uid.value_or(QString()).trimmed();
    const QString owner = trimmed.isEmpty() ? QStringLiteral("anonymous") : trimmed;
    return owner + QStringLiteral("::") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString FirestoreRoomOrdersStore::collectionPath() const
{
    const QString restaurant = docdb::paths::child(QStringLiteral("restaurants"), m_restaurantId);
    return docdb::paths::child(restaurant, QStringLiteral("room_orders"));
}

QString FirestoreRoomOrdersStore::tablePath(const QString &tableId) const
{
    return docdb::paths::child(collectionPath(), tableId);
}

QDateTime FirestoreRoomOrdersStore::now() const
{
    return m_clock->now();
}

docdb::Map FirestoreRoomOrdersStore::canonicalMap(const RoomTableState &state, const QString &action) const
{
    docdb::Map map = state.toMap(m_lines->write(state.lines));
    map.insert(QStringLiteral("restaurantId"), m_restaurantId);
    map.insert(QStringLiteral("tableId"), state.id);
    map.insert(QStringLiteral("lastAction"), action);
    map.insert(QStringLiteral("lastWriterDeviceSessionId"), m_deviceSessionId);
    map.insert(kServerTimeField, docdb::Value::serverTimestamp());
    return map;
}

docdb::Map FirestoreRoomOrdersStore::writtenMap(const QString &path, const RoomTableState &state,
                                                const QString &action) const
{
    docdb::Map map = canonicalMap(state, action);
    m_written->remember(path, map, state);
    return map;
}

qint64 FirestoreRoomOrdersStore::sessionsDecoded() const
{
    return m_written->decodes();
}

RoomTableState FirestoreRoomOrdersStore::fromSnapshot(const docdb::DocumentSnapshot &snapshot) const
{
    m_written->countDecode();
    return RoomTableState::fromMap(snapshot.id(), normalizeSessionMap(snapshot.data));
}

RoomTableState FirestoreRoomOrdersStore::sessionToChange(const QString &tableId,
                                                         const docdb::DocumentSnapshot &snapshot) const
{
    m_written->countDecode();
    const docdb::Map data = normalizeSessionMap(snapshot.data, m_lines->holdsSettled(snapshot.data));
    return RoomTableState::fromMap(tableId, data, m_lines->read(data));
}

QCoro::Task<RoomTableState> FirestoreRoomOrdersStore::mutateTable(QString action, RoomTableState fallback,
                                                                  QString tableId, Change change, Refusal refusal)
{
    const FirestoreRoomOrdersStore self = *this;
    const QString id = checkedTableId(tableId);
    auto body = [self, action, fallback, id, change, refusal](docdb::Transaction &tx) {
        return mutateAttempt(tx, self, action, fallback, id, change, refusal);
    };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

QCoro::Task<RoomTableState> FirestoreRoomOrdersStore::mutateAttempt(docdb::Transaction &tx,
                                                                    FirestoreRoomOrdersStore self, QString action,
                                                                    RoomTableState fallback, QString tableId,
                                                                    Change change, Refusal refusal)
{
    const QString path = self.tablePath(tableId);
    const docdb::DocumentSnapshot snapshot = co_await tx.get(path);
    const bool stored = snapshot.exists && !snapshot.data.isEmpty();
    const RoomTableState start = stored ? self.sessionToChange(tableId, snapshot) : fallback;
    if (stored && refusal && refusal(start))
        co_return start;

    const QDateTime now = self.now();
    const RoomTableState changed = change(start);
    const RoomTableState result = changed.copyWith({.revision = start.revision + 1, .updatedAt = now});
    tx.set(path, self.writtenMap(path, result, action));
    co_return result;
}

QCoro::Task<RoomTableState> FirestoreRoomOrdersStore::createNumberedTable(Builder builder, QString dailyNamespace,
                                                                          QString tableId)
{
    const FirestoreRoomOrdersStore self = *this;
    const QString id = checkedTableId(tableId);
    const QString daily = dailyNamespace.trimmed();
    if (daily.isEmpty() || numbering::kContinuousOrderNamespace.isEmpty())
        throw ArgumentError(QString(), QStringLiteral("Order number namespaces must not be empty."));
    auto body = [self, builder, daily, id](docdb::Transaction &tx) {
        return createAttempt(tx, self, builder, daily, id);
    };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

QCoro::Task<RoomTableState> FirestoreRoomOrdersStore::createAttempt(docdb::Transaction &tx,
                                                                    FirestoreRoomOrdersStore self, Builder builder,
                                                                    QString dailyNamespace, QString tableId)
{
    const QString path = self.tablePath(tableId);
    const docdb::DocumentSnapshot existing = co_await tx.get(path);
    if (existing.exists)
        throw StateError(QStringLiteral("room_order_already_exists"));

    const QString &continuousNamespace = numbering::kContinuousOrderNamespace;
    const numbering::OrderCounterMutation continuous =
        co_await numbering::prepareOrderCounterMutation(tx, self.m_restaurantId, continuousNamespace);
    std::optional<numbering::OrderCounterMutation> daily;
    if (dailyNamespace != continuousNamespace)
        daily = co_await numbering::prepareOrderCounterMutation(tx, self.m_restaurantId, dailyNamespace);

    const NumberedTableNumbers numbers{continuous.number, daily ? daily->number : continuous.number};
    const RoomTableState built = builder(numbers);
    const RoomTableState result = built.copyWith({.revision = 1, .updatedAt = self.now()});

    numbering::applyOrderCounterMutation(tx, continuous);
    if (daily)
        numbering::applyOrderCounterMutation(tx, *daily);
    tx.set(path, self.writtenMap(path, result, QStringLiteral("create_numbered_order")));
    co_return result;
}

QCoro::Task<std::optional<RoomTableState>> FirestoreRoomOrdersStore::readTable(QString tableId)
{
    const FirestoreRoomOrdersStore self = *this;
    const QString id = tableId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    const QString path = self.tablePath(id);
    auto read = self.m_store->getDocument(path);
    const docdb::DocumentSnapshot snapshot = co_await read;
    if (!snapshot.exists || snapshot.data.isEmpty())
        co_return std::nullopt;
    co_return self.fromSnapshot(snapshot);
}

QCoro::Task<QList<RoomTableState>> FirestoreRoomOrdersStore::readTables()
{
    const FirestoreRoomOrdersStore self = *this;
    const docdb::Query query{self.collectionPath()};
    auto read = self.m_store->getQuery(query);
    const docdb::QuerySnapshot snapshot = co_await read;
    QList<RoomTableState> tables;
    tables.reserve(snapshot.docs.size());
    for (const docdb::DocumentSnapshot &doc : snapshot.docs)
        tables.append(self.fromSnapshot(doc));
    co_return sortTables(tables);
}

state::Stream<QList<RoomTableState>> FirestoreRoomOrdersStore::watchTables() const
{
    // Open sessions only: a merged, attached, cancelled or quoted session is neither open nor
    // closed and stays so for good; followed, every one of a year's would be read, decoded and
    // sorted again at each change of any table.
    return watchListed(docdb::Query{collectionPath()}
                           .where(QStringLiteral("isClosed"), docdb::FilterOp::Equal, false)
                           .where(QStringLiteral("isOpen"), docdb::FilterOp::Equal, true),
                       &sortedTables);
}

state::Stream<QList<RoomTableState>> FirestoreRoomOrdersStore::watchRecentlyClosedTables() const
{
    const QString since = core::toLocalIsoText(now().addSecs(-recentlyClosedWindowSeconds));
    return watchListed(docdb::Query{collectionPath()}
                           .where(QStringLiteral("isClosed"), docdb::FilterOp::Equal, true)
                           .where(QStringLiteral("closedAt"), docdb::FilterOp::GreaterOrEqual, since),
                       &sortedTables);
}

state::Stream<QList<RoomTableState>> FirestoreRoomOrdersStore::watchRecentlyClosedHead(int count) const
{
    const QDateTime at = now();
    // A minute inside the whole list's window (whose start is taken within that minute, or
    // before when its stream already runs): every session here is one of the whole list's.
    const QString closedSince = core::toLocalIsoText(at.addSecs(60 - recentlyClosedWindowSeconds));
    // Moments are stored as texts, compared as texts by the query: it reads a day more than is
    // kept, so that no moment kept can fall below its text bound whatever offset it was written with.
    const QString changedSince = core::toLocalIsoText(at.addSecs(-2 * recentlyClosedHeadWindowSeconds));
    const qint64 keptFrom = at.addSecs(-recentlyClosedHeadWindowSeconds).toMSecsSinceEpoch();
    const docdb::Query query = docdb::Query{collectionPath()}
                                   .where(QStringLiteral("isClosed"), docdb::FilterOp::Equal, true)
                                   .where(QStringLiteral("closedAt"), docdb::FilterOp::GreaterOrEqual, closedSince)
                                   .where(QStringLiteral("updatedAt"), docdb::FilterOp::GreaterOrEqual, changedSince)
                                   .orderedBy(QStringLiteral("updatedAt"), true)
                                   .limitedTo(std::max(count, 0) + 1);
    return watchListed(query, [count, keptFrom](QList<RoomTableState> decoded) {
        // A session left out by the limit is no newer than the last one read: only the sessions
        // strictly newer than that one are surely the first of the whole list.
        qint64 newerThan = keptFrom - 1;
        if (decoded.size() > count)
            newerThan = std::max(newerThan, instantOrFallback(decoded.last().updatedAt, keptFrom));
        decoded.removeIf([newerThan](const RoomTableState &session) {
            return instantOrFallback(session.updatedAt, newerThan) <= newerThan;
        });
        sortTables(decoded);
        return decoded;
    });
}

state::Stream<QList<RoomTableState>> FirestoreRoomOrdersStore::watchListed(docdb::Query query, Listed listed) const
{
    // Each snapshot usually differs from the last by one document. The listeners of this stream
    // share the cache: they see the same documents, and it decodes again whatever differs.
    // The echo of this device's own write is the session it wrote.
    const FirestoreRoomOrdersStore self = *this;
    auto decoded = std::make_shared<RoomTableDecodeCache>([self](const docdb::DocumentSnapshot &doc) {
        if (std::optional<RoomTableState> written = self.m_written->echoOf(doc.path, doc.data))
            return *written;
        return self.fromSnapshot(doc);
    });
    return core::watchQuery(
        m_store, std::move(query),
        [decoded, listed = std::move(listed)](const docdb::QuerySnapshot &snapshot) {
            return listed(decoded->decode(snapshot.docs));
        },
        docdb::ListenOptions{});
}

} // namespace orders
