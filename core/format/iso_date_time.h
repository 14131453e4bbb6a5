#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace core {

// Local date-time text without zone: YYYY-MM-DDTHH:MM:SS.mmm, with three more
// digits when the microseconds are not zero.
QString toLocalIsoText(const QDateTime &localDateTime, int extraMicros = 0);

// ISO-8601 text field by field, as written: its grammar is checked, not whether the date exists.
struct IsoDateTimeFields {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    // The fraction of the second, digits past the sixth dropped.
    int micros = 0;
    // Absent for a local time.
    std::optional<int> offsetSeconds;
};
// Date only, local, UTC "Z" or an offset; nullopt when the text does not follow the grammar.
std::optional<IsoDateTimeFields> readIsoDateTimeFields(QStringView text);

// Parses ISO-8601 text (date only, local, UTC "Z" or an offset); nullopt when it does not parse.
// The result is in local time.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// Lenient reader of user, member and order documents: a store timestamp or ISO-8601 text,
// in local time; anything else is absent.
std::optional<QDateTime> readLenientDateTime(const docdb::Value &value);

// Strict reader of catalog and settings documents: ISO-8601 text only.
std::optional<QDateTime> readIsoTextDateTime(const docdb::Value &value);

} // namespace core
