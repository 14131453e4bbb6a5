#include "room_orders_normalization.h"

#include "core/format/iso_date_time.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orders {

docdb::Value normalizeFirestoreValue(const docdb::Value &value)
{
    if (value.isTimestamp()) {
        const docdb::Timestamp ts = value.toTimestamp();
        const int extraMicros = int(((ts.micros % 1000) + 1000) % 1000);
        return core::toLocalIsoText(ts.toLocalDateTime(), extraMicros);
    }
    if (const docdb::Map *map = value.asMap())
        return normalizeFirestoreMap(*map);
    if (const docdb::Array *array = value.asArray()) {
        docdb::Array normalized;
        normalized.reserve(array->size());
        for (const docdb::Value &element : *array)
            normalized.append(normalizeFirestoreValue(element));
        return normalized;
    }
    return value;
}

docdb::Map normalizeFirestoreMap(const docdb::Map &map)
{
    docdb::Map normalized;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        normalized.insert(it.key(), normalizeFirestoreValue(it.value()));
    return normalized;
}

QList<RoomTableState> &sortTables(QList<RoomTableState> &tables)
{
    // Local date-times are costly to compare; compare their instants, each computed once.
    const qint64 epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    QList<std::pair<qint64, qsizetype>> order;
    order.reserve(tables.size());
    const auto instantOf = [epoch](const std::optional<QDateTime> &at) {
        if (!at)
            return epoch;
        // An invalid date-time sorts before every valid one, as QDateTime's own ordering does.
        return at->isValid() ? at->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    for (qsizetype i = 0; i < tables.size(); ++i)
        order.append({instantOf(tables.at(i).updatedAt), i});
    std::stable_sort(order.begin(), order.end(), [&tables](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return tables.at(a.second).id < tables.at(b.second).id;
    });
    QList<RoomTableState> sorted;
    sorted.reserve(tables.size());
    for (const auto &[instant, index] : order)
        sorted.append(std::move(tables[index]));
    tables = std::move(sorted);
    return tables;
}

} // namespace orders
