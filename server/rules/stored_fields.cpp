/*
 * Reads and compares top-level fields of stored maps. sameValue decides equality for both
 * changedKeys and unchanged, which add their own check for a key present on one side only.
 */
#include "stored_fields.h"

namespace server::rules::fields {

bool has(const docdb::Map &map, const char *key)
{
    return map.contains(QString::fromLatin1(key));
}

std::optional<QDateTime> dateTime(const docdb::Map &map, const char *key)
{
    const docdb::Value value = map.value(QString::fromLatin1(key));
    if (value.isTimestamp())
        return value.toTimestamp().toUtcDateTime();
    if (value.isString()) {
        QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (parsed.isValid())
            return parsed;
    }
    return std::nullopt;
}

bool sameValue(const docdb::Value &a, const docdb::Value &b)
{
    // Only the outermost numbers are treated this way; those inside maps or lists are left to
    // Value's own ==.
    if (a.isNumber() && b.isNumber())
        return a.toDouble() == b.toDouble();
    return a == b;
}

QSet<QString> changedKeys(const docdb::Map &before, const docdb::Map &after)
{
    QSet<QString> changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend() || !sameValue(*old, it.value()))
            changed.insert(it.key());
    }
    // The first loop walks only `after`, so removed keys are found here: {a: 1, b: 2} becoming {a:
    // 1.0, c: 3} gives c, then b.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed.insert(it.key());
    }
    return changed;
}

bool unchanged(const docdb::Map &before, const docdb::Map &after, const char *key)
{
    const QString name = QString::fromLatin1(key);
    // Without this, a missing key would compare as a default value.
    if (before.contains(name) != after.contains(name))
        return false;
    return sameValue(before.value(name), after.value(name));
}

} // namespace server::rules::fields
