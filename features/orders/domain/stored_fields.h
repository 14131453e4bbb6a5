#pragma once

#include "platform/docdb/field_readers.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Lenient readers and writers shared by the stored forms of the order model.
// A null value counts as absent everywhere.
namespace orders::stored {

using docdb::fields::find;
using docdb::fields::isTrue;
using docdb::fields::optionalText;
using docdb::fields::text;

// Any number's integral part; another kind of value throws StoredTypeError.
qint64 integer(const docdb::Map &map, const QString &key, qint64 fallback);
// Any number as a double; another kind of value throws StoredTypeError.
double number(const docdb::Map &map, const QString &key, double fallback);
std::optional<double> optionalNumber(const docdb::Map &map, const QString &key);

// A list (absent: empty); another kind of value throws StoredTypeError.
docdb::Array list(const docdb::Map &map, const QString &key);
// The map entries of a list; other entries are skipped.
QList<docdb::Map> mapEntries(const docdb::Map &map, const QString &key);
// The text form of each entry of a list.
QStringList texts(const docdb::Map &map, const QString &key);

// A store timestamp or ISO-8601 text; anything else is absent.
std::optional<QDateTime> date(const docdb::Map &map, const QString &key);

docdb::Value dateValue(const std::optional<QDateTime> &date);
docdb::Value textValue(const std::optional<QString> &text);
docdb::Array textArray(const QStringList &texts);

// Fixed-point text used by keys and groupings ("2.5000").
QString fixed(double value, int decimals);

} // namespace orders::stored
