#pragma once

#include "platform/docdb/write.h"

#include <QByteArray>
#include <QByteArrayView>

namespace docdb {

// The JSON form of documents kept in PostgreSQL's jsonb column. Plain JSON
// wherever jsonb keeps the type, a one-key "$" object wherever it would not:
//   null, true/false, text                 as JSON (text holding U+0000: {"$text": base64 of its UTF-8})
//   64-bit integer                         a JSON number without "." or exponent
//   double                                 a JSON number with a "." in fixed notation (jsonb keeps
//                                          "3.0" as written), shortest digits that read back exactly;
//                                          NaN and infinities: {"$double": "NaN" | "Infinity" | "-Infinity"}
//   timestamp                              {"$time": microseconds since the epoch, UTC}
//   bytes                                  {"$bytes": base64}
//   array                                  a JSON array
//   map                                    a JSON object; one with a key beginning with "$" is
//                                          wrapped as {"$map": {...}} so that it never reads as a tag
// Write markers appear only in queued writes:
//   {"$serverTimestamp": true}, {"$deleteField": true}, {"$arrayUnion": [...]}, {"$increment": number}
// Field names may not hold U+0000 (jsonb refuses it).
class JsonValueCodec {
public:
    // Throws CloudError "invalid-argument" for a field name holding U+0000.
    static QByteArray encode(const Map &data);
    // Throws CloudError "data-loss" when the text is not in this form or nests deeper than
    // valueRules allows.
    static Map decode(QByteArrayView json);

    // A list of writes, markers included, as kept in the offline queue.
    static QByteArray encodeWrites(const QList<Write> &writes);
    static QList<Write> decodeWrites(QByteArrayView json);

    // Writes at `out` the escape of an ASCII character JSON does not take as it is (a quote,
    // a backslash, a control character); where it ends. Every writer of this form escapes
    // through it, so that they all store the same bytes.
    static char *writeEscape(char *out, char16_t c);
};

} // namespace docdb
