#pragma once

#include "json_out.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The JSON JsonValueCodec writes for a value, written straight from the CBOR of the wire codec:
// no tree of values in between.
namespace docdb {

// How a map holding a name that begins with "$" opens, so that it never reads as a tag.
inline constexpr QByteArrayView jsonMapTag = "{\"$map\":";

// One whole value (no server timestamp). `plain`: set for a value the indexed fields hold (a
// bool, integer, finite double or text without U+0000). nullopt for anything else.
std::optional<QByteArray> cborValueJson(QByteArrayView cbor, bool &plain);

// A field of a map as that JSON writes it: its name quoted, a colon, its value's JSON.
QByteArray jsonMember(QByteArrayView name, QByteArrayView valueJson);

// Valid UTF-8 as it is; quotes, backslashes and control characters escaped.
void putJsonString(JsonOut &out, QByteArrayView utf8);

} // namespace docdb
