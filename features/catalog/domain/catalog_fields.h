#pragma once

#include "platform/docdb/field_readers.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Readers and writers of the keys of catalog and settings documents.
// Missing and null keys give the caller's default; numeric and list keys
// holding another type throw CatalogReadError.
namespace catalog::fields {

using docdb::fields::isTrue;
using docdb::fields::optionalText;
using docdb::fields::text;
using docdb::fields::trueUnlessFalse;

double number(const docdb::Map &map, const QString &key, double fallback);
std::optional<double> optionalNumber(const docdb::Map &map, const QString &key);
int integer(const docdb::Map &map, const QString &key, int fallback);
QStringList textList(const docdb::Map &map, const QString &key);
docdb::Array list(const docdb::Map &map, const QString &key);
// ISO-8601 text only: a store timestamp or unparsable text is absent.
std::optional<QDateTime> date(const docdb::Map &map, const QString &key);

docdb::Value dateValue(const std::optional<QDateTime> &date);
docdb::Value optionalValue(const std::optional<QString> &text);
docdb::Value optionalValue(const std::optional<double> &number);
docdb::Array textListValue(const QStringList &texts);

} // namespace catalog::fields
