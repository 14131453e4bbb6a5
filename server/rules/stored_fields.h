#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

// Lenient readers of stored keys, as the application reads them: a text key takes the text
// form of any value, a flag is false only when stored as the boolean false.
namespace server::rules::fields {

QString text(const docdb::Map &map, const char *key);
bool has(const docdb::Map &map, const char *key);
bool trueUnlessFalse(const docdb::Map &map, const char *key);
bool isTrue(const docdb::Map &map, const char *key);
// A store timestamp, or an ISO-8601 text (local time when it has no zone); nullopt otherwise.
std::optional<QDateTime> dateTime(const docdb::Map &map, const char *key);

// Equal values, numbers compared by value (a count written as 2 or 2.0 is the same).
bool sameValue(const docdb::Value &a, const docdb::Value &b);
// The top-level keys whose value differs between the two maps (added and removed ones too).
QSet<QString> changedKeys(const docdb::Map &before, const docdb::Map &after);
// Whether `key` holds the same value in both (absent in both counts as the same).
bool unchanged(const docdb::Map &before, const docdb::Map &after, const char *key);

} // namespace server::rules::fields
