/*
 * Translates one CBOR value into the JSON text of stored documents in a single recursive walk,
 * reading from one reader and appending to one output buffer. An item outside the accepted set
 * makes every level of the walk return false, and the partial text is dropped. The string and
 * member helpers serve callers that build the same JSON piece by piece.
 */
#include "cbor_value_json.h"

#include "json_value_codec.h"

#include "platform/docdb/wire/cbor_reader.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QLocale>

#include <bit>
#include <charconv>
#include <cmath>

namespace docdb {

namespace {

using wire::CborReader;
using Head = CborReader::Head;

// Writes JSON as the stored documents' codec does, reading the CBOR the server itself would
// write for the same values; false for anything else.
class JsonTranscoder {
public:
    // A first estimate of the size: 100 bytes of CBOR start with room for 166 of JSON. The buffer
    // grows when escapes or tags need more.
    explicit JsonTranscoder(const QByteArray &cbor) : m_in(cbor), m_out(cbor.size() * 3 / 2 + 16) {}

    // One whole value; `plain`: see cborValueJson.
    bool single(QByteArray &text, bool &plain)
    {
        // Bytes left after the value count as failure too, so `plain` has a meaning only when this
        // returns true.
        if (!value(&plain) || !m_in.atEnd())
            return false;
        text = m_out.take();
        return true;
    }

private:
    // A map with a "$" name is wrapped in {"$map": ...}, so that it never reads as a tag.
    bool mapContent(const Head &map)
    {
        // Whether the map needs its wrapper is known only once all its names are read, so the
        // place where it starts is kept.
        const qsizetype start = m_out.size();
        bool tagLike = false;
        m_out.put('{');
        for (quint64 i = 0; i < map.value; ++i) {
            QByteArrayView name;
            if (!text(name))
                return false;
            tagLike = tagLike || name.startsWith('$');
            if (i > 0)
                m_out.put(',');
            putJsonString(m_out, name);
            m_out.put(':');
            if (!value())
                return false;
        }
        m_out.put('}');
        if (tagLike) {
            // The wrapper is slipped in before the finished map: {"$a":1} becomes
            // {"$map":{"$a":1}}. The brace added next closes the wrapper, not the map.
            m_out.insert(start, jsonMapTag);
            m_out.put('}');
        }
        return true;
    }

    bool text(QByteArrayView &out)
    {
        Head item;
        if (!m_in.head(item) || item.major != CborReader::Text || item.indefinite)
            return false;
        const uchar *bytes = m_in.take(item.value);
        if (!bytes)
            return false;
        out = QByteArrayView(bytes, qsizetype(item.value));
        return true;
    }

    // `plain`: set for a bool, integer, finite double or text without U+0000.
    bool value(bool *plain = nullptr)
    {
        Head item;
        if (!m_in.head(item) || item.indefinite)
            return false;
        // Nested values are read without the `plain` pointer, so only the outermost value is
        // classified; arrays, maps, bytes, timestamps and null stay false.
        bool isPlain = false;
        switch (item.major) {
        case CborReader::Unsigned:
        case CborReader::Negative:
            putInteger(item);
            isPlain = true;
            break;
        case CborReader::Bytes: {
            const uchar *bytes = m_in.take(item.value);
            if (!bytes)
                return false;
            putBase64("{\"$bytes\":\"", QByteArrayView(bytes, qsizetype(item.value)));
            break;
        }
        case CborReader::Text: {
            const uchar *bytes = m_in.take(item.value);
            if (!bytes)
                return false;
            const QByteArrayView utf8(bytes, qsizetype(item.value));
            // PostgreSQL's jsonb cannot hold U+0000 in a string, so text with one is written as
            // base64 under its own tag.
            isPlain = !utf8.contains('\0');
            if (isPlain)
                putJsonString(m_out, utf8);
            else
                putBase64("{\"$text\":\"", utf8);
            break;
        }
        case CborReader::Array:
            m_out.put('[');
            for (quint64 i = 0; i < item.value; ++i) {
                if (i > 0)
                    m_out.put(',');
                if (!value())
                    return false;
            }
            m_out.put(']');
            break;
        case CborReader::Map:
            if (!mapContent(item))
                return false;
            break;
        case CborReader::Tag: {
            // The timestamp tag is the only one accepted and its content must be an integer,
            // written as {"$time":n}.
            Head micros;
            if (item.value != wire::tags::timestamp || !m_in.head(micros)
                || (micros.major != CborReader::Unsigned && micros.major != CborReader::Negative))
                return false;
            m_out.put("{\"$time\":");
            putInteger(micros);
            m_out.put('}');
            break;
        }
        case CborReader::Simple:
            switch (item.info) {
            case 20: m_out.put("false"); isPlain = true; break;
            case 21: m_out.put("true"); isPlain = true; break;
            case 22: m_out.put("null"); break;
            case 27: {
                // The head carries the 64 bits of the double as an integer, so they are
                // reinterpreted, not converted. Shorter float forms end in the default case and
                // are refused.
                const double d = std::bit_cast<double>(item.value);
                isPlain = std::isfinite(d);
                if (isPlain) {
                    const QByteArray text = QByteArray::number(d, 'f', QLocale::FloatingPointShortest);
                    m_out.put(text);
                    // The shortest text of 3.0 is "3", which would read back as an integer; the
                    // added ".0" keeps it a double.
                    if (!text.contains('.'))
                        m_out.put(".0");
                } else {
                    m_out.put(std::isnan(d) ? "{\"$double\":\"NaN\"}"
                                  : d > 0   ? "{\"$double\":\"Infinity\"}"
                                            : "{\"$double\":\"-Infinity\"}");
                }
                break;
            }
            default: return false;
            }
            break;
        default: return false;
        }
        if (plain)
            *plain = isPlain;
        return true;
    }

    void putInteger(const Head &item)
    {
        // CBOR stores a negative number n as -1 - n, so a head value of 4 stands for -5.
        const qint64 n = item.major == CborReader::Unsigned ? qint64(item.value) : -1 - qint64(item.value);
        // The longest 64-bit integer takes 20 characters with its sign, so 24 are enough and the
        // result of to_chars needs no check.
        char *at = m_out.room(24);
        m_out.advance(std::to_chars(at, at + 24, n).ptr);
    }

    void putBase64(QByteArrayView opening, QByteArrayView bytes)
    {
        // The opening holds the brace, the tag and the first quote of the string; the last put
        // closes both string and object.
        m_out.put(opening);
        m_out.put(bytes.toByteArray().toBase64());
        m_out.put("\"}");
    }

    CborReader m_in;
    JsonOut m_out;
};

} // namespace

void putJsonString(JsonOut &out, QByteArrayView utf8)
{
    // The longest form of one byte is a control character's "\u00XX".
    char *p = out.room(6 * utf8.size() + 2);
    *p++ = '"';
    for (const char byte : utf8) {
        // Where char is signed, the bytes of a multi-byte character are negative and would be
        // taken for control characters without this cast.
        const auto c = quint8(byte);
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = byte;
            continue;
        }
        p = JsonValueCodec::writeEscape(p, c);
    }
    *p++ = '"';
    // Only the bytes up to p become part of the output; the rest of the worst-case room is used by
    // what follows.
    out.advance(p);
}

std::optional<QByteArray> cborValueJson(QByteArrayView cbor, bool &plain)
{
    QByteArray text;
    // The input is wrapped without a copy, so the caller's bytes must stay unchanged until this
    // returns.
    JsonTranscoder transcoder(QByteArray::fromRawData(cbor.data(), cbor.size()));
    if (!transcoder.single(text, plain))
        return std::nullopt;
    return text;
}

QByteArray jsonMember(QByteArrayView name, QByteArrayView valueJson)
{
    JsonOut member(name.size() + valueJson.size() + 8);
    putJsonString(member, name);
    member.put(':');
    member.put(valueJson);
    return member.take();
}

} // namespace docdb
