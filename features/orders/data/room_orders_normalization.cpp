#include "room_orders_normalization.h"

#include "core/format/iso_date_time.h"
#include "features/orders/domain/room_table_sorting.h"

#include <algorithm>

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
    const qint64 epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    tables = sortedByInstantNewestFirst(std::move(tables), [epoch](const RoomTableState &table) {
        return instantOrFallback(table.updatedAt, epoch);
    });
    return tables;
}

} // namespace orders
