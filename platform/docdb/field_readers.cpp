/*
 * Reads typed values out of stored maps for callers that each have their own error type. The
 * readers go through find, which makes a missing key and a null one the same case. The number and
 * list readers pass a value of the wrong kind to reject, which leaves through the caller's
 * callback.
 */
#include "field_readers.h"

#include <stdexcept>

namespace docdb::fields {

const Value *find(const Map &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->isNull())
        return nullptr;
    // Points into the map, so it must not outlive the map or a change to it.
    return &*it;
}

QString text(const Map &map, const QString &key, const QString &fallback)
{
    const Value *value = find(map, key);
    return value ? value->toText() : fallback;
}

std::optional<QString> optionalText(const Map &map, const QString &key)
{
    const Value *value = find(map, key);
    if (!value)
        return std::nullopt;
    return value->toText();
}

bool isTrue(const Map &map, const QString &key)
{
    const Value *value = find(map, key);
    // A stored text "true" or number 1 gives false here, and true in trueUnlessFalse: neither
    // converts.
    return value && value->isBool() && value->toBool();
}

bool trueUnlessFalse(const Map &map, const QString &key)
{
    const Value *value = find(map, key);
    return !(value && value->isBool() && !value->toBool());
}

void reject(WrongKind wrongKind, const QString &key, Expected expected)
{
    wrongKind(key, expected);
    // Reached only if the callback breaks its rule and returns; reject is declared noreturn, so it
    // must not come back to its caller.
    throw std::logic_error("a WrongKind of docdb::fields returned");
}

std::optional<double> optionalNumber(const Map &map, const QString &key, WrongKind wrongKind)
{
    const Value *value = find(map, key);
    if (!value)
        return std::nullopt;
    if (const auto number = value->asNumber())
        return number;
    reject(wrongKind, key, Expected::Number);
}

Array list(const Map &map, const QString &key, WrongKind wrongKind)
{
    const Value *value = find(map, key);
    if (!value)
        return {};
    if (const Array *entries = value->asArray())
        return *entries;
    reject(wrongKind, key, Expected::List);
}

QStringList texts(const Map &map, const QString &key, WrongKind wrongKind)
{
    const Array entries = list(map, key, wrongKind);
    QStringList result;
    result.reserve(entries.size());
    for (const auto &entry : entries)
        result.append(entry.toText());
    return result;
}

} // namespace docdb::fields
