#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Instants of print jobs and queue entries, to the microsecond: the retry window and
// the stale and pruning limits are inclusive or strict to the microsecond.
namespace printing {

using Instant = docdb::Timestamp;

constexpr qint64 kMicrosPerMilli = 1000;
constexpr qint64 kMicrosPerSecond = 1000 * kMicrosPerMilli;
constexpr qint64 kMicrosPerHour = 3600 * kMicrosPerSecond;

// Local date-time text without zone, milliseconds always, microseconds when not zero:
// 2024-05-01T19:30:00.000.
QString toLocalIsoText(Instant instant);
// UTC text ending in "Z", same precision rule.
QString toUtcIsoText(Instant instant);

// ISO-8601 text: date, optional time with a fraction of up to nine digits (kept to the
// microsecond), optional "Z" or offset; local time without a zone. Surrounding blanks
// are ignored; nullopt when it does not parse.
std::optional<Instant> parseIsoInstant(const QString &text);

// The date rule of stored jobs: a store timestamp as it is; a non-blank text parsed as
// ISO-8601; anything else (or an unparseable text) is absent.
std::optional<Instant> readInstant(const docdb::Value &value);

QDateTime toLocalDateTime(Instant instant);
Instant instantFromDateTime(const QDateTime &dateTime);

// "HH:MM" of the local time.
QString hourMinuteText(Instant instant);

docdb::Value isoValue(const std::optional<Instant> &instant);

} // namespace printing
