#pragma once

#include "platform/docdb/field_readers.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

// Stored keys read as the application reads them (docdb::fields), and the comparisons of the rules.
namespace server::rules::fields {

using docdb::fields::isTrue;
using docdb::fields::text;
using docdb::fields::trueUnlessFalse;

bool has(const docdb::Map &map, const char *key);
// A store timestamp, or an ISO-8601 text as Qt reads it (local time when it has no zone);
// nullopt otherwise.
std::optional<QDateTime> dateTime(const docdb::Map &map, const char *key);

// Equal values, numbers compared by value (a count written as 2 or 2.0 is the same).
bool sameValue(const docdb::Value &a, const docdb::Value &b);
// The top-level keys whose value differs between the two maps (added and removed ones too).
QSet<QString> changedKeys(const docdb::Map &before, const docdb::Map &after);
// Whether `key` holds the same value in both (absent in both counts as the same).
bool unchanged(const docdb::Map &before, const docdb::Map &after, const char *key);

} // namespace server::rules::fields
