#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace core {

// Local date-time text without zone: YYYY-MM-DDTHH:MM:SS.mmm, with three more
// digits when the microseconds are not zero.
QString toLocalIsoText(const QDateTime &localDateTime, int extraMicros = 0);

// Parses ISO-8601 text (date only, local, UTC "Z" or an offset); nullopt when it does not parse.
// The result is in local time.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// Lenient reader of user, member and order documents: a store timestamp or ISO-8601 text,
// in local time; anything else is absent.
std::optional<QDateTime> readLenientDateTime(const docdb::Value &value);

// Strict reader of catalog and settings documents: ISO-8601 text only.
std::optional<QDateTime> readIsoTextDateTime(const docdb::Value &value);

} // namespace core
