#include "catalog_fields.h"

#include "catalog_read_error.h"
#include "core/format/iso_date_time.h"

#include <cmath>
#include <limits>

namespace catalog::fields {

namespace {

// Missing and null keys read alike.
std::optional<docdb::Value> present(const docdb::Map &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->isNull())
        return std::nullopt;
    return *it;
}

[[noreturn]] void wrongType(const QString &key, const QString &expected)
{
    throw CatalogReadError(QStringLiteral("Document illisible : la clé %1 doit contenir %2.").arg(key, expected));
}

} // namespace

QString text(const docdb::Map &map, const QString &key)
{
    return map.value(key).toText();
}

std::optional<QString> optionalText(const docdb::Map &map, const QString &key)
{
    if (const auto value = present(map, key))
        return value->toText();
    return std::nullopt;
}

bool isTrue(const docdb::Map &map, const QString &key)
{
    const auto value = map.value(key);
    return value.isBool() && value.toBool();
}

bool isNotFalse(const docdb::Map &map, const QString &key)
{
    const auto value = map.value(key);
    return !(value.isBool() && !value.toBool());
}

double number(const docdb::Map &map, const QString &key, double fallback)
{
    return optionalNumber(map, key).value_or(fallback);
}

std::optional<double> optionalNumber(const docdb::Map &map, const QString &key)
{
    const auto value = present(map, key);
    if (!value)
        return std::nullopt;
    if (!value->isNumber())
        wrongType(key, QStringLiteral("un nombre"));
    return value->asNumber();
}

int integer(const docdb::Map &map, const QString &key, int fallback)
{
    const auto value = present(map, key);
    if (!value)
        return fallback;
    if (value->isInteger()) {
        const qint64 whole = value->toInteger();
        if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
            return int(whole);
    } else if (value->isDouble()) {
        // Truncation of a value outside int (or not finite) has no defined result.
        const double truncated = std::trunc(value->toDouble());
        if (std::isfinite(truncated) && truncated >= std::numeric_limits<int>::min()
            && truncated <= std::numeric_limits<int>::max())
            return int(truncated);
    }
    wrongType(key, QStringLiteral("un nombre entier"));
}

docdb::Array list(const docdb::Map &map, const QString &key)
{
    const auto value = present(map, key);
    if (!value)
        return {};
    if (!value->isArray())
        wrongType(key, QStringLiteral("une liste"));
    return value->toArray();
}

QStringList textList(const docdb::Map &map, const QString &key)
{
    QStringList texts;
    for (const auto &element : list(map, key))
        texts.append(element.toText());
    return texts;
}

std::optional<QDateTime> date(const docdb::Map &map, const QString &key)
{
    return core::readIsoTextDateTime(map.value(key));
}

docdb::Value dateValue(const std::optional<QDateTime> &date)
{
    return date ? docdb::Value(core::toLocalIsoText(*date)) : docdb::Value();
}

docdb::Value optionalValue(const std::optional<QString> &text)
{
    return text ? docdb::Value(*text) : docdb::Value();
}

docdb::Value optionalValue(const std::optional<double> &number)
{
    return number ? docdb::Value(*number) : docdb::Value();
}

docdb::Array textListValue(const QStringList &texts)
{
    docdb::Array array;
    array.reserve(texts.size());
    for (const auto &text : texts)
        array.append(docdb::Value(text));
    return array;
}

} // namespace catalog::fields
