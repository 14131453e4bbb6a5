/*
 * Reads typed values out of stored maps and turns optional values back into storable ones. Most
 * readers delegate to docdb::fields and pass wrongKind, so a value of the wrong kind surfaces as a
 * StoredTypeError naming its key, while an absent one gives a fallback, an empty list or no value.
 */
#include "stored_fields.h"

#include "core/format/iso_date_time.h"
#include "features/orders/domain/stored_type_error.h"

namespace orders::stored {

namespace {

// Has the signature of the docdb callback; it throws instead of returning, so the reader never
// goes on with a bad value.
void wrongKind(const QString &key, docdb::fields::Expected)
{
    throw StoredTypeError(key);
}

} // namespace

qint64 integer(const docdb::Map &map, const QString &key, qint64 fallback)
{
    return docdb::fields::optionalInteger<qint64>(map, key, &wrongKind).value_or(fallback);
}

double number(const docdb::Map &map, const QString &key, double fallback)
{
    return optionalNumber(map, key).value_or(fallback);
}

std::optional<double> optionalNumber(const docdb::Map &map, const QString &key)
{
    return docdb::fields::optionalNumber(map, key, &wrongKind);
}

docdb::Array list(const docdb::Map &map, const QString &key)
{
    return docdb::fields::list(map, key, &wrongKind);
}

// The stored array is shared with the document: read through a const list, else it is copied.
QList<docdb::Map> mapEntries(const docdb::Map &map, const QString &key)
{
    const docdb::Array entries = list(map, key);
    QList<docdb::Map> maps;
    maps.reserve(entries.size());
    for (const auto &entry : entries) {
        // Skipped entries leave no gap, so positions in the result may not match those in the
        // stored list.
        if (entry.isMap())
            maps.append(entry.toMap());
    }
    return maps;
}

QStringList texts(const docdb::Map &map, const QString &key)
{
    return docdb::fields::texts(map, key, &wrongKind);
}

std::optional<QDateTime> date(const docdb::Map &map, const QString &key)
{
    const auto *value = find(map, key);
    if (!value)
        return std::nullopt;
    // wrongKind is not involved here: an unreadable date is treated as absent and does not fail
    // the document.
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
    // Only an absent text becomes null; an empty one is stored as empty text.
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
    // QString::number ignores the user's locale, so the decimal mark is a point on every device
    // and keys stay comparable.
    return QString::number(value, 'f', decimals);
}

} // namespace orders::stored
