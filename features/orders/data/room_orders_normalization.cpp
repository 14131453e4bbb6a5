#include "room_orders_normalization.h"

#include "core/format/iso_date_time.h"
#include "features/orders/domain/room_table_sorting.h"

#include <algorithm>
#include <optional>

namespace orders {

namespace {

std::optional<docdb::Map> normalizedIfChanged(const docdb::Map &map, QStringView keptAsStored,
                                              QStringView alsoKept = {});

// Nothing when the value holds no timestamp at any depth: the caller keeps it, shared.
std::optional<docdb::Value> normalizedIfChanged(const docdb::Value &value)
{
    if (value.isTimestamp()) {
        const docdb::Timestamp ts = value.toTimestamp();
        const int extraMicros = int(((ts.micros % 1000) + 1000) % 1000);
        return docdb::Value(core::toLocalIsoText(ts.toLocalDateTime(), extraMicros));
    }
    if (const docdb::Map *map = value.asMap()) {
        if (std::optional<docdb::Map> normalized = normalizedIfChanged(*map, {}))
            return docdb::Value(std::move(*normalized));
        return std::nullopt;
    }
    if (const docdb::Array *array = value.asArray()) {
        std::optional<docdb::Array> normalized;
        for (qsizetype i = 0; i < array->size(); ++i) {
            std::optional<docdb::Value> element = normalizedIfChanged(array->at(i));
            if (!element)
                continue;
            if (!normalized)
                normalized = *array;
            (*normalized)[i] = std::move(*element);
        }
        if (normalized)
            return docdb::Value(std::move(*normalized));
    }
    return std::nullopt;
}

std::optional<docdb::Map> normalizedIfChanged(const docdb::Map &map, QStringView keptAsStored, QStringView alsoKept)
{
    std::optional<docdb::Map> normalized;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if ((!keptAsStored.isNull() && it.key() == keptAsStored) || (!alsoKept.isNull() && it.key() == alsoKept))
            continue;
        std::optional<docdb::Value> value = normalizedIfChanged(it.value());
        if (!value)
            continue;
        if (!normalized)
            normalized = map;
        normalized->insert(it.key(), std::move(*value));
    }
    return normalized;
}

} // namespace

// A stored session mostly holds no timestamp but its server time: only what changes is copied.
docdb::Value normalizeFirestoreValue(const docdb::Value &value)
{
    return normalizedIfChanged(value).value_or(value);
}

docdb::Map normalizeFirestoreMap(const docdb::Map &map)
{
    return normalizedIfChanged(map, {}).value_or(map);
}

// The server's time of every write would otherwise be turned into local text for nothing:
// copying the session's map and a time zone conversion on each read.
docdb::Map normalizeSessionMap(const docdb::Map &map, bool linesInOwnForm)
{
    static const QString lines = QStringLiteral("lines");
    return normalizedIfChanged(map, kServerTimeField, linesInOwnForm ? QStringView(lines) : QStringView())
        .value_or(map);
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
