#pragma once

#include "platform/docdb/value.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

// CBOR written straight into bytes, the same bytes as the encoders of Qt write for the same
// tree (heads in their shortest form, definite lengths), without building the tree first.
namespace docdb::wire {

// Tags of the values CBOR has no exact type for.
namespace tags {
inline constexpr quint64 timestamp = 27000;       // integer: microseconds since the epoch, UTC
inline constexpr quint64 serverTimestamp = 27001; // null
inline constexpr quint64 deleteField = 27002;     // null
inline constexpr quint64 increment = 27003;       // integer or double
inline constexpr quint64 arrayUnion = 27004;      // array
} // namespace tags

// How a NaN is written: as the one quiet NaN, as the encoders write every NaN; or with its
// payload as it is, as the server's answers have always carried it.
enum class NaNs : quint8 { quiet, asTheyAre };

// A head of major type `major` (0-7), the head of a map of `count` entries, a text string.
void appendHead(QByteArray &out, quint8 major, quint64 argument);
void appendMapHead(QByteArray &out, quint64 count);
void appendText(QByteArray &out, QStringView text);
// Names of our own, all ASCII: their bytes are their UTF-8.
void appendLatin1(QByteArray &out, QLatin1StringView text);
void appendInteger(QByteArray &out, qint64 value);

// The bytes of encodeValue(value).toCbor() (with NaNs::quiet).
void appendValue(QByteArray &out, const Value &value, NaNs nans = NaNs::quiet);
void appendMap(QByteArray &out, const Map &map, NaNs nans = NaNs::quiet);

} // namespace docdb::wire
