/*
 * Reads one typed field at a time from a stored map, letting callers tell an absent field from a
 * malformed one. The readers look the key up through orders::stored::find, return nullopt when it
 * yields nothing, and check the kind before converting.
 */
#include "printer_stored_fields.h"

#include "features/orders/domain/stored_fields.h"
#include "features/orders/domain/stored_type_error.h"

namespace printing::stored {

std::optional<QString> string(const docdb::Map &map, const QString &key)
{
    const auto *value = orders::stored::find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        throw orders::StoredTypeError(key);
    return value->toString();
}

std::optional<bool> boolean(const docdb::Map &map, const QString &key)
{
    const auto *value = orders::stored::find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->isBool())
        throw orders::StoredTypeError(key);
    return value->toBool();
}

std::optional<qint64> integer(const docdb::Map &map, const QString &key)
{
    // Presence is tested first because the orders reader takes a fallback of 0, which would make a
    // missing key look like a stored zero.
    if (!orders::stored::find(map, key))
        return std::nullopt;
    return orders::stored::integer(map, key, 0);
}

std::optional<docdb::Map> map(const docdb::Map &map, const QString &key)
{
    const auto *value = orders::stored::find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->isMap())
        throw orders::StoredTypeError(key);
    return value->toMap();
}

} // namespace printing::stored
