/*
 * Works out the next number of a counter and the write that raises it. prepareOrderCounterMutation
 * reads the documents, resolveCloudOrderCounterSeed picks the number from their values, and the
 * payload stores that number plus one. The write is a separate step, so a caller can prepare
 * several counters before it writes any.
 */
#include "order_counter.h"

#include "order_number_namespaces.h"

#include "features/orders/domain/stored_type_error.h"
#include "platform/docdb/document_path.h"

#include <algorithm>
#include <cmath>

namespace numbering {

namespace {

// With one value present that value wins, and with none the result is empty.
std::optional<qint64> larger(std::optional<qint64> a, std::optional<qint64> b)
{
    if (a && b)
        return std::max(*a, *b);
    return a ? a : b;
}

QString restaurantChild(const QString &restaurantId, const QString &collection, const QString &ns)
{
    const QString restaurant = docdb::paths::child(QStringLiteral("restaurants"), restaurantId);
    return docdb::paths::child(docdb::paths::child(restaurant, collection), ns);
}

// A missing document reads as an empty map, so its keys look absent and need no special case
// later.
QCoro::Task<docdb::Map> readData(docdb::Transaction &tx, QString path)
{
    const docdb::DocumentSnapshot snapshot = co_await tx.get(path);
    co_return snapshot.exists ? snapshot.data : docdb::Map{};
}

} // namespace

CloudOrderCounterSeedResolution resolveCloudOrderCounterSeed(bool migrated, std::optional<qint64> legacyCounter,
                                                             std::optional<qint64> legacyLease,
                                                             std::optional<qint64> counter,
                                                             std::optional<qint64> lease, const QString &ns)
{
    // The counter goes before the lease, and 1 is the start when there is neither. With counter 5
    // and lease 9, an unmigrated counter gives 9 and a migrated one 5.
    qint64 next = counter ? *counter : (lease ? *lease : 1);
    if (!migrated && lease)
        next = std::max(next, *lease);
    // A namespace with a value of its own no longer looks at the legacy day; otherwise its numbers
    // could jump to that day's.
    if (counter || lease)
        return {next, std::nullopt, std::nullopt};

    const auto positive = [](std::optional<qint64> v) { return v && *v >= 1 ? v : std::nullopt; };
    const std::optional<QString> bridge = legacyTakeawayDayNamespaceForServiceScope(ns);
    const std::optional<qint64> baseline = larger(positive(legacyCounter), positive(legacyLease));
    // The baseline is itself the next free number, so nothing is added: legacy counter 7 and
    // legacy lease 4 give 7.
    if (bridge && baseline)
        next = std::max(next, *baseline);
    // The bridge is reported even without a baseline; next is then still 1.
    return {next, bridge, baseline};
}

std::optional<qint64> readPositiveInt(const docdb::Map &map, const QString &key)
{
    const auto found = map.constFind(key);
    if (found == map.cend() || found->isNull())
        return std::nullopt;
    // Integers have their own branch, so they never pass through a double and lose no digits.
    if (found->isInteger())
        return found->toInteger() >= 1 ? std::optional<qint64>(found->toInteger()) : std::nullopt;
    if (!found->isDouble())
        throw orders::StoredTypeError(key);
    // Cuts towards zero: 3.9 counts as 3, while 0.9 becomes 0 and is then no value.
    const double truncated = std::trunc(found->toDouble());
    // Beyond 2^53 a double no longer holds a count; not finite is no count at all.
    if (!std::isfinite(truncated) || truncated < 1 || truncated > 9007199254740992.0)
        return std::nullopt;
    return qint64(truncated);
}

QString orderCounterPath(const QString &restaurantId, const QString &ns)
{
    return restaurantChild(restaurantId, QStringLiteral("sync_counters"), ns);
}

QString orderLeasePath(const QString &restaurantId, const QString &ns)
{
    return restaurantChild(restaurantId, QStringLiteral("sync_leases"), ns);
}

QCoro::Task<OrderCounterMutation> prepareOrderCounterMutation(docdb::Transaction &tx, QString restaurantId, QString ns)
{
    const QString counterPath = orderCounterPath(restaurantId, ns);
    const QString leasePath = orderLeasePath(restaurantId, ns);
    // Set only for a takeaway namespace with a service suffix. For others the legacy maps stay
    // empty and both legacy values come out as absent.
    const std::optional<QString> legacyDay = legacyTakeawayDayNamespaceForServiceScope(ns);

    const docdb::Map counterData = co_await readData(tx, counterPath);
    const docdb::Map leaseData = co_await readData(tx, leasePath);
    docdb::Map legacyCounterData;
    docdb::Map legacyLeaseData;
    if (legacyDay) {
        const QString legacyCounterPath = orderCounterPath(restaurantId, *legacyDay);
        const QString legacyLeasePath = orderLeasePath(restaurantId, *legacyDay);
        legacyCounterData = co_await readData(tx, legacyCounterPath);
        legacyLeaseData = co_await readData(tx, legacyLeasePath);
    }

    const QString nextValueKey = QStringLiteral("nextValue");
    const std::optional<qint64> counter = readPositiveInt(counterData, nextValueKey);
    const std::optional<qint64> lease = readPositiveInt(leaseData, nextValueKey);
    const std::optional<qint64> legacyCounter = readPositiveInt(legacyCounterData, nextValueKey);
    const std::optional<qint64> legacyLease = readPositiveInt(legacyLeaseData, nextValueKey);

    // Either mark is enough. The payload below sets both, so after the first raise the lease no
    // longer lifts the counter.
    const bool migrated = counterData.value(QStringLiteral("mode")).toText() == kOrderCounterMode
        || counterData.value(QStringLiteral("legacyLeaseMigrated")) == docdb::Value(true);

    const CloudOrderCounterSeedResolution seed =
        resolveCloudOrderCounterSeed(migrated, legacyCounter, legacyLease, counter, lease, ns);

    // nextValue is the number for the following caller: if 7 is handed out now, 8 is stored. The
    // lease is recorded as null when there was none.
    docdb::Map payload{
        {QStringLiteral("namespace"), ns},
        {nextValueKey, seed.nextValue + 1},
        {QStringLiteral("updatedAt"), docdb::Value::serverTimestamp()},
        {QStringLiteral("mode"), kOrderCounterMode},
        {QStringLiteral("legacyLeaseMigrated"), true},
        {QStringLiteral("legacyLeaseBaseline"), lease ? docdb::Value(*lease) : docdb::Value(nullptr)},
    };
    // Present only on a raise that found neither counter nor lease. Later raises leave the two
    // bridge keys out, and the merge then keeps what the first one stored.
    if (seed.legacyNamespaceBridge)
        payload.insert(QStringLiteral("legacyNamespaceBridge"), *seed.legacyNamespaceBridge);
    if (seed.legacyNamespaceBridgeBaseline)
        payload.insert(QStringLiteral("legacyNamespaceBridgeBaseline"), *seed.legacyNamespaceBridgeBaseline);
    co_return OrderCounterMutation{counterPath, seed.nextValue, payload};
}

// Must get the transaction that prepared the mutation, because the payload rests on the values
// read there.
void applyOrderCounterMutation(docdb::Transaction &tx, const OrderCounterMutation &mutation)
{
    tx.merge(mutation.counterPath, mutation.payload);
}

} // namespace numbering
