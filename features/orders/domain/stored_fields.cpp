#include "stored_fields.h"

#include "core/format/iso_date_time.h"
#include "features/orders/domain/stored_type_error.h"

#include <cmath>

namespace orders::stored {

const docdb::Value *find(const docdb::Map &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->isNull())
        return nullptr;
    return &*it;
}

QString text(const docdb::Map &map, const QString &key, const QString &fallback)
{
    const auto *value = find(map, key);
    return value ? value->toText() : fallback;
}

std::optional<QString> optionalText(const docdb::Map &map, const QString &key)
{
    const auto *value = find(map, key);
    if (!value)
        return std::nullopt;
    return value->toText();
}

qint64 integer(const docdb::Map &map, const QString &key, qint64 fallback)
{
    const auto *value = find(map, key);
    if (!value)
        return fallback;
    if (value->isInteger())
        return value->toInteger();
    // NaN, infinities and values beyond 64 bits have no integral part to hold.
    const double d = value->isDouble() ? std::trunc(value->toDouble()) : std::nan("");
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<qint64>(d);
    throw StoredTypeError(key);
}

double number(const docdb::Map &map, const QString &key, double fallback)
{
    return optionalNumber(map, key).value_or(fallback);
}

std::optional<double> optionalNumber(const docdb::Map &map, const QString &key)
{
    const auto *value = find(map, key);
    if (!value)
        return std::nullopt;
    if (auto n = value->asNumber())
        return n;
    throw StoredTypeError(key);
}

docdb::Array list(const docdb::Map &map, const QString &key)
{
    const auto *value = find(map, key);
    if (!value)
        return {};
    if (!value->isArray())
        throw StoredTypeError(key);
    return value->toArray();
}

// The stored array is shared with the document: read through a const list, else it is copied.
QList<docdb::Map> mapEntries(const docdb::Map &map, const QString &key)
{
    const docdb::Array entries = list(map, key);
    QList<docdb::Map> maps;
    maps.reserve(entries.size());
    for (const auto &entry : entries) {
        if (entry.isMap())
            maps.append(entry.toMap());
    }
    return maps;
}

QStringList texts(const docdb::Map &map, const QString &key)
{
    const docdb::Array entries = list(map, key);
    QStringList result;
    result.reserve(entries.size());
    for (const auto &entry : entries)
        result.append(entry.toText());
    return result;
}

bool isTrue(const docdb::Map &map, const QString &key)
{
    const auto *value = find(map, key);
    return value && value->isBool() && value->toBool();
}

std::optional<QDateTime> date(const docdb::Map &map, const QString &key)
{
    const auto *value = find(map, key);
    if (!value)
        return std::nullopt;
    return core::readLenientDateTime(*value);
}

docdb::Value dateValue(const std::optional<QDateTime> &date)
{
    if (!date)
        return nullptr;
    return core::toLocalIsoText(*date);
}

docdb::Value textValue(const std::optional<QString> &text)
{
    if (!text)
        return nullptr;
    return *text;
}

docdb::Array textArray(const QStringList &texts)
{
    docdb::Array array;
    array.reserve(texts.size());
    for (const auto &t : texts)
        array.append(t);
    return array;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace orders::stored
