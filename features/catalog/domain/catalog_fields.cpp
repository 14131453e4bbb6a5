/*
 * Adapts the shared docdb field readers to catalog documents, and turns dates, optional values and
 * text lists into docdb values. The numeric and list readers hand wrongKind to the docdb reader,
 * which is how a wrong type ends up as a CatalogReadError. Reading a date passes no such handler,
 * so a bad date ends as an empty optional.
 */
#include "catalog_fields.h"

#include "catalog_read_error.h"
#include "core/format/iso_date_time.h"

namespace catalog::fields {

namespace {

// Does not return, so no reader has to invent a value after a mismatch. Any kind other than Number
// or Integer is worded as a list; a new Expected value would need its own branch.
void wrongKind(const QString &key, docdb::fields::Expected expected)
{
    using docdb::fields::Expected;
    const QString kind = expected == Expected::Number    ? QStringLiteral("un nombre")
                         : expected == Expected::Integer ? QStringLiteral("un nombre entier")
                                                         : QStringLiteral("une liste");
    throw CatalogReadError(QStringLiteral("Document illisible : la clé %1 doit contenir %2.").arg(key, kind));
}

} // namespace

double number(const docdb::Map &map, const QString &key, double fallback)
{
    return optionalNumber(map, key).value_or(fallback);
}

std::optional<double> optionalNumber(const docdb::Map &map, const QString &key)
{
    return docdb::fields::optionalNumber(map, key, &wrongKind);
}

int integer(const docdb::Map &map, const QString &key, int fallback)
{
    return docdb::fields::optionalInteger<int>(map, key, &wrongKind).value_or(fallback);
}

docdb::Array list(const docdb::Map &map, const QString &key)
{
    return docdb::fields::list(map, key, &wrongKind);
}

QStringList textList(const docdb::Map &map, const QString &key)
{
    return docdb::fields::texts(map, key, &wrongKind);
}

std::optional<QDateTime> date(const docdb::Map &map, const QString &key)
{
    return core::readIsoTextDateTime(map.value(key));
}

docdb::Value dateValue(const std::optional<QDateTime> &date)
{
    // Written as text and not as a store timestamp, because date() accepts only ISO text when the
    // document is read again.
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
