#pragma once

#include "platform/docdb/transaction.h"
#include "platform/docdb/value.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace numbering {

inline const QString kOrderCounterMode = QStringLiteral("order_counter_v2");

struct CloudOrderCounterSeedResolution {
    qint64 nextValue = 1;
    std::optional<QString> legacyNamespaceBridge;
    std::optional<qint64> legacyNamespaceBridgeBaseline;

    friend bool operator==(const CloudOrderCounterSeedResolution &, const CloudOrderCounterSeedResolution &) = default;
};

// The number to hand out now. A counter not yet migrated never goes below its
// lease; a namespace used under neither scheme continues its legacy takeaway day.
CloudOrderCounterSeedResolution resolveCloudOrderCounterSeed(bool migrated, std::optional<qint64> legacyCounter,
                                                             std::optional<qint64> legacyLease,
                                                             std::optional<qint64> counter,
                                                             std::optional<qint64> lease, const QString &ns);

// nextValue truncated to an integer; absent, null or below 1 is no value.
// Throws orders::StoredTypeError when it holds anything but a number.
std::optional<qint64> readPositiveInt(const docdb::Map &map, const QString &key);

// One raise of a counter, prepared inside a transaction and applied before its commit.
struct OrderCounterMutation {
    QString counterPath;
    qint64 number = 0;
    docdb::Map payload;
};

// Reads the counter, its lease and, for a per-service takeaway namespace, the
// legacy day documents through the transaction; writes nothing.
QCoro::Task<OrderCounterMutation> prepareOrderCounterMutation(docdb::Transaction &tx, QString restaurantId, QString ns);
// Merges the payload into the counter document.
void applyOrderCounterMutation(docdb::Transaction &tx, const OrderCounterMutation &mutation);

QString orderCounterPath(const QString &restaurantId, const QString &ns);
QString orderLeasePath(const QString &restaurantId, const QString &ns);

} // namespace numbering
