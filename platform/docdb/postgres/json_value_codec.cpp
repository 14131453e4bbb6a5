/*
 * Converts document data and queued writes to JSON text and back, with types that JSON lacks kept
 * as one-member objects whose name begins with "$". Encoding walks the values recursively and
 * appends to one buffer. Decoding a document reads values and their tags in one pass, and falls
 * back to a plain tree, interpreted afterwards, for the rarer tags; queued writes go through the
 * tree from the start. Both directions count data nesting against the same limit, and text that
 * does not fit is reported as a damaged document.
 */
#include "json_value_codec.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace docdb {

namespace {

// These names are part of the stored text, so renaming one makes documents already written
// unreadable. The last four are write markers, which are accepted only where allowMarkers is set.
constexpr QLatin1StringView tagText("$text");
constexpr QLatin1StringView tagDouble("$double");
constexpr QLatin1StringView tagTime("$time");
constexpr QLatin1StringView tagBytes("$bytes");
constexpr QLatin1StringView tagMap("$map");
constexpr QLatin1StringView tagServerTimestamp("$serverTimestamp");
constexpr QLatin1StringView tagDeleteField("$deleteField");
constexpr QLatin1StringView tagArrayUnion("$arrayUnion");
constexpr QLatin1StringView tagIncrement("$increment");

// The queue's envelope around each write's data: the list, then the write's object.
constexpr int envelopeLevels = 2;
// JSON levels the reader accepts: the document's own map, each data level and a tagged value
// ({"$time": ...}) in the deepest may take two each ({"$map": {...}}), plus the envelope's
// own. The data's true nesting is checked as the tags are read.
constexpr int jsonLevels = 2 * (valueRules::maxNesting + 2) + envelopeLevels;

// Being noreturn, it may end a function that returns a value, as at the end of interpret().
[[noreturn]] void damaged()
{
    throw CloudError::store(codes::dataLoss, QStringLiteral("A stored document is damaged."));
}

// Room for `extra` more bytes at the end of `out`, which grows geometrically; the caller
// writes through the pointer and trims with endAt().
char *tail(QByteArray &out, qsizetype extra)
{
    // With 900 bytes used of a capacity of 1000, asking for 200 more reserves 2000, so a run of
    // small pieces does not reallocate each time. The new bytes are uninitialised until written,
    // so each use must end with endAt() before anything else is appended.
    const qsizetype used = out.size();
    if (out.capacity() < used + extra)
        out.reserve(std::max(used + extra, 2 * out.capacity()));
    out.resize(used + extra);
    return out.data() + used;
}

void endAt(QByteArray &out, const char *end)
{
    out.resize(end - out.constData());
}


// UTF-8 written straight from UTF-16: a document's text is converted and escaped in one pass.
void putString(QByteArray &out, QStringView text)
{
    // The longest form of one UTF-16 unit is a control character's "\u00XX".
    char *p = tail(out, 6 * text.size() + 2);
    *p++ = '"';
    const char16_t *s = text.utf16();
    const char16_t *const end = s + text.size();
    while (s < end) {
        const char16_t c = *s++;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *p++ = char(c);
        } else if (c < 0x80) {
            // Only control characters, the quote and the backslash get here, which is the range
            // writeEscape() handles.
            p = JsonValueCodec::writeEscape(p, c);
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s)) {
            // Both units are consumed: D83D DE00 is U+1F600 and is written as the four bytes F0 9F
            // 98 80.
            const char32_t code = QChar::surrogateToUcs4(c, *s++);
            *p++ = char(0xf0 | (code >> 18));
            *p++ = char(0x80 | ((code >> 12) & 0x3f));
            *p++ = char(0x80 | ((code >> 6) & 0x3f));
            *p++ = char(0x80 | (code & 0x3f));
        } else {
            // A lone surrogate: written as Qt's converter writes it (a replacement character).
            const QByteArray replaced = QStringView(&c, 1).toUtf8();
            // The replacement takes three bytes, within the six reserved for the unit.
            p = std::copy(replaced.cbegin(), replaced.cend(), p);
        }
    }
    *p++ = '"';
    endAt(out, p);
}

void putInteger(QByteArray &out, qint64 n)
{
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), n);
    out.append(digits, written.ptr - digits);
}

// `tag` is one of the "$" names above, which need no escaping.
void openTag(QByteArray &out, QLatin1StringView tag)
{
    out.append("{\"", 2).append(tag.data(), tag.size()).append("\":", 2);
}

QByteArray doubleText(double d)
{
    if (std::isnan(d))
        return "\"NaN\"";
    if (std::isinf(d))
        return d > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    // The 'f' format avoids an exponent, which jsonb would print back as plain digits: 1e20 would
    // return without a point and be taken for an integer. For the same reason a whole number gets
    // ".0", so 2.0 is stored as "2.0" and number() reads it as a double again.
    QByteArray text = QByteArray::number(d, 'f', QLocale::FloatingPointShortest);
    if (!text.contains('.'))
        text.append(".0");
    return text;
}

void putTagged(QByteArray &out, QLatin1StringView tag, const QByteArray &json)
{
    openTag(out, tag);
    out.append(json);
    out.append('}');
}

// `level`: the nesting a map or array takes at this place (see valueRules).
void putValue(QByteArray &out, const Value &value, bool allowMarkers, int level);

void putMap(QByteArray &out, const Map &map, bool allowMarkers, int level)
{
    if (level > valueRules::maxNesting)
        valueRules::tooDeep();
    // All names are looked at before anything is written, because one "$" name anywhere decides
    // whether the wrapper opens first. A map {"$a": 1} is stored as {"$map":{"$a":1}}.
    bool needsWrap = false;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // A text value with U+0000 can go under a base64 tag, but a field name has no such form,
        // so it is refused.
        if (it.key().contains(QChar(0)))
            throw CloudError::store(codes::invalidArgument, QStringLiteral("A field name cannot hold the character U+0000."));
        needsWrap = needsWrap || it.key().startsWith(QLatin1Char('$'));
    }
    if (needsWrap)
        openTag(out, tagMap);
    out.append('{');
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!first)
            out.append(',');
        first = false;
        putString(out, it.key());
        out.append(':');
        // The wrapper adds JSON levels but no data level, so the members are one level deeper with
        // or without it.
        putValue(out, it.value(), allowMarkers, level + 1);
    }
    out.append('}');
    if (needsWrap)
        out.append('}');
}

void putArray(QByteArray &out, const Array &array, bool allowMarkers, int level)
{
    if (level > valueRules::maxNesting)
        valueRules::tooDeep();
    out.append('[');
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (i)
            out.append(',');
        putValue(out, array[i], allowMarkers, level + 1);
    }
    out.append(']');
}

void putValue(QByteArray &out, const Value &value, bool allowMarkers, int level)
{
    // With markers off, one found at any depth ends the encoding with an exception, because the
    // flag is passed on unchanged to nested maps and arrays.
    if (value.isSentinel() && !allowMarkers)
        throw CloudError::store(codes::invalidArgument, QStringLiteral("A write marker cannot be stored as a value."));
    switch (value.type()) {
    case Value::Type::Null: out.append("null"); break;
    case Value::Type::Bool: out.append(value.toBool() ? "true" : "false"); break;
    case Value::Type::Integer: putInteger(out, value.toInteger()); break;
    case Value::Type::Double: {
        const double d = value.toDouble();
        // JSON has no NaN or infinities, so those become a tagged string such as
        // {"$double":"NaN"}.
        if (std::isfinite(d))
            out.append(doubleText(d));
        else
            putTagged(out, tagDouble, doubleText(d));
        break;
    }
    case Value::Type::Timestamp:
        openTag(out, tagTime);
        putInteger(out, value.toTimestamp().micros);
        out.append('}');
        break;
    case Value::Type::String: {
        const QString text = value.toString();
        // jsonb rejects U+0000 in a string, so such text is stored as the base64 of its UTF-8,
        // which decoding turns back into text.
        if (text.contains(QChar(0)))
            putTagged(out, tagText, '"' + text.toUtf8().toBase64() + '"');
        else
            putString(out, text);
        break;
    }
    case Value::Type::Bytes: putTagged(out, tagBytes, '"' + value.toBytes().toBase64() + '"'); break;
    case Value::Type::Array: putArray(out, *value.asArray(), allowMarkers, level); break;
    case Value::Type::Map: putMap(out, *value.asMap(), allowMarkers, level); break;
    case Value::Type::ServerTimestamp: putTagged(out, tagServerTimestamp, "true"); break;
    case Value::Type::DeleteField: putTagged(out, tagDeleteField, "true"); break;
    case Value::Type::ArrayUnion: {
        QByteArray elements;
        // The elements are final values, so a marker among them is refused even in a queued write.
        // They count at the level of the marker itself, since its tag is not data nesting.
        putArray(elements, value.asArrayUnion()->elements, false, level);
        putTagged(out, tagArrayUnion, elements);
        break;
    }
    case Value::Type::Increment: {
        // The amount keeps its type: an integer 2 gives {"$increment":2} and a double 2.0 gives
        // {"$increment":2.0}, from which interpret() picks the matching kind of increment.
        const auto &by = value.asIncrement()->by;
        QByteArray number;
        putValue(number, std::holds_alternative<qint64>(by) ? Value(std::get<qint64>(by)) : Value(std::get<double>(by)),
                 false, level);
        putTagged(out, tagIncrement, number);
        break;
    }
    }
}

Value interpret(const Value &raw, bool allowMarkers, int level);

// A strict reader of plain JSON, as jsonb prints it back.
class Reader {
public:
    // Only pointers into the caller's bytes are kept, so these must outlive the reader.
    explicit Reader(QByteArrayView json) : m_p(json.data()), m_end(json.data() + json.size()) {}

    // Values read as stored (tags turned into their types) in one pass; `level`: the nesting a
    // map or array takes at this place, checked against the limit writes obey.
    Value data(int depth, int level, bool allowMarkers)
    {
        // Two counts run side by side: `depth` is the JSON nesting, tag objects included, and
        // bounds the recursion; `level` is the nesting of the data alone. A wrapped map adds two
        // to the first and one to the second.
        if (depth > jsonLevels)
            damaged();
        skipSpace();
        switch (peek()) {
        case '{': return dataObject(depth, level, allowMarkers);
        case '[':
            if (level > valueRules::maxNesting)
                damaged();
            return array([&] { return data(depth + 1, level + 1, allowMarkers); });
        // Scalars carry no tag, so the plain reader handles them.
        default: return value(depth);
        }
    }

    Value value(int depth)
    {
        // This variant leaves "$" objects as ordinary maps. Without a `level` to check, it relies
        // on the JSON depth alone to bound the recursion; interpret() checks the data nesting
        // later.
        if (depth > jsonLevels)
            damaged();
        skipSpace();
        switch (peek()) {
        case '{': return object(depth);
        case '[': return array([&] { return value(depth + 1); });
        case '"': return Value(string());
        case 't': literal("true"); return Value(true);
        case 'f': literal("false"); return Value(false);
        case 'n': literal("null"); return Value();
        // A stray character or the end of the input lands here as well: number() then finds no
        // digits and reports damage.
        default: return number();
        }
    }

    void finish()
    {
        skipSpace();
        // Anything but white space after the value means the text is not one JSON value.
        if (m_p != m_end)
            damaged();
    }

private:
    // The elements of the array starting here, each read by `element`.
    template <typename Element>
    Value array(Element element)
    {
        ++m_p;
        Array array;
        skipSpace();
        // The empty array is handled apart, because the loop expects an element first. That also
        // rejects "[1,]", where the reader meets "]" in place of an element.
        if (peek() == ']') {
            ++m_p;
            return Value(array);
        }
        for (;;) {
            array.append(element());
            skipSpace();
            const char c = next();
            if (c == ']')
                return Value(array);
            if (c != ',')
                damaged();
        }
    }

    // The end of the input reads as '\0', which matches none of the characters tested for, so a
    // look ahead never goes past the buffer. next() reports damage there instead.
    char peek() const { return m_p < m_end ? *m_p : '\0'; }
    char next()
    {
        if (m_p >= m_end)
            damaged();
        return *m_p++;
    }
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\t' || *m_p == '\r'))
            ++m_p;
    }
    void literal(const char *word)
    {
        for (const char *w = word; *w; ++w) {
            if (next() != *w)
                damaged();
        }
    }

    Value number()
    {
        const char *start = m_p;
        bool integral = true;
        while (m_p < m_end && (std::isdigit(quint8(*m_p)) || *m_p == '-' || *m_p == '+' || *m_p == '.' || *m_p == 'e'
                               || *m_p == 'E')) {
            // A point, an exponent or a plus sign makes the number a double: "12" is an integer,
            // "12.0" and "1e3" are doubles.
            if (!std::isdigit(quint8(*m_p)) && *m_p != '-')
                integral = false;
            ++m_p;
        }
        if (integral) {
            qint64 n = 0;
            const auto read = std::from_chars(start, m_p, n);
            // An integer beyond 64 bits is damage, not rounded to a double. The second test
            // catches a run such as "1-2", where the conversion stops before the end.
            if (read.ec != std::errc() || read.ptr != m_p)
                damaged();
            return Value(n);
        }
        bool ok = false;
        const double d = QByteArray::fromRawData(start, m_p - start).toDouble(&ok);
        if (!ok)
            damaged();
        return Value(d);
    }

    uint hex4()
    {
        uint v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = next();
            // Each digit moves the earlier ones up by four bits, so "00e9" gives 0xe9. Both letter
            // cases are accepted.
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= uint(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= uint(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= uint(c - 'A' + 10);
            else
                damaged();
        }
        return v;
    }

    QString string()
    {
        if (next() != '"')
            damaged();
        // Most text has no escape: converted at once.
        const char *start = m_p;
        while (m_p < m_end && *m_p != '"' && *m_p != '\\')
            ++m_p;
        // The length is taken before the pointer steps over the closing quote, so the quote is
        // consumed but not part of the text.
        if (m_p < m_end && *m_p == '"')
            return QString::fromUtf8(start, m_p++ - start);
        // From the first backslash on, the text is gathered as UTF-8 bytes and converted once at
        // the end, which keeps a multi-byte character whole although bytes are appended singly.
        QByteArray utf8(start, m_p - start);
        for (;;) {
            const char c = next();
            if (c == '"')
                break;
            if (c != '\\') {
                utf8.append(c);
                continue;
            }
            switch (next()) {
            case '"': utf8.append('"'); break;
            case '\\': utf8.append('\\'); break;
            case '/': utf8.append('/'); break;
            case 'b': utf8.append('\b'); break;
            case 'f': utf8.append('\f'); break;
            case 'n': utf8.append('\n'); break;
            case 'r': utf8.append('\r'); break;
            case 't': utf8.append('\t'); break;
            case 'u': {
                char32_t code = hex4();
                if (code >= 0xd800 && code < 0xdc00) {
                    if (next() != '\\' || next() != 'u')
                        damaged();
                    const uint low = hex4();
                    if (low < 0xdc00 || low >= 0xe000)
                        damaged();
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                }
                utf8.append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default: damaged();
            }
        }
        return QString::fromUtf8(utf8);
    }

    // The members of the object whose "{" was just read, each value read by `element`.
    template <typename Element>
    Map members(Element element)
    {
        Map map;
        skipSpace();
        if (peek() == '}') {
            ++m_p;
            return map;
        }
        for (;;) {
            skipSpace();
            // Reading a name demands a quote, so a comma directly before the closing brace is
            // reported as damage.
            QString key = string();
            skipSpace();
            if (next() != ':')
                damaged();
            map.insert(std::move(key), element());
            skipSpace();
            const char c = next();
            if (c == '}')
                return map;
            if (c != ',')
                damaged();
        }
    }

    Value object(int depth)
    {
        ++m_p;
        return Value(members([&] { return value(depth + 1); }));
    }

    Value dataObject(int depth, int level, bool allowMarkers)
    {
        // Kept so that the object can be read a second time from its brace when the shortcut below
        // does not apply.
        const char *start = m_p;
        ++m_p;
        skipSpace();
        if (peek() != '}' && peek() == '"' && m_p + 1 < m_end && m_p[1] == '$') {
            // Tagged, when it is the object's only member: the timestamps of every order line
            // are read at once; rarer tags go through the tree.
            skipSpace();
            const QString key = string();
            skipSpace();
            if (key == tagTime && next() == ':') {
                const Value inner = value(depth + 1);
                skipSpace();
                // {"$time":5} ends here as the timestamp of 5 microseconds. A second member or a
                // value that is not an integer falls through to the full reading.
                if (peek() == '}' && inner.isInteger()) {
                    ++m_p;
                    return Value(Timestamp{inner.toInteger()});
                }
            }
            // Whatever the shortcut consumed is given back, and the whole object is read as a
            // plain tree. An object of several members is then still an ordinary map, even when
            // its first name begins with "$".
            m_p = start;
            return interpret(value(depth), allowMarkers, level);
        }
        // Checked only after the tags, because a tagged scalar takes no nesting level: a timestamp
        // is still allowed in the deepest map.
        if (level > valueRules::maxNesting)
            damaged();
        Map map = members([&] { return data(depth + 1, level + 1, allowMarkers); });
        if (map.size() == 1 && map.firstKey().startsWith(QLatin1Char('$'))) {
            // Its "$" was written escaped: a tag all the same.
            m_p = start;
            return interpret(value(depth), allowMarkers, level);
        }
        return Value(std::move(map));
    }

    const char *m_p;
    const char *m_end;
};

Map interpretMembers(const Map &raw, bool allowMarkers, int level)
{
    if (level > valueRules::maxNesting)
        damaged();
    Map map;
    // The names are taken as they are and only the values are interpreted. That is what lets the
    // content of a "$map" hold names beginning with "$".
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        map.insert(it.key(), interpret(it.value(), allowMarkers, level + 1));
    return map;
}

Array interpretElements(const Array &raw, bool allowMarkers, int level)
{
    if (level > valueRules::maxNesting)
        damaged();
    Array out;
    out.reserve(raw.size());
    for (const auto &element : raw)
        out.append(interpret(element, allowMarkers, level + 1));
    return out;
}

// Turns the plain JSON tree into values, reading the "$" objects as tags. `level`: the
// nesting a map or array takes at this place, checked against the limit writes obey.
Value interpret(const Value &raw, bool allowMarkers, int level)
{
    if (const Array *array = raw.asArray())
        return Value(interpretElements(*array, allowMarkers, level));
    const Map *map = raw.asMap();
    if (!map)
        return raw;
    // Only an object with a single "$" member can be a tag; all others are ordinary maps.
    if (map->size() != 1 || !map->firstKey().startsWith(QLatin1Char('$')))
        return Value(interpretMembers(*map, allowMarkers, level));
    const QString tag = map->firstKey();
    const Value &inner = map->first();
    // The inner map goes straight to its members instead of through interpret():
    // {"$map":{"$time":5}} yields a map whose field "$time" is the integer 5, not a timestamp. The
    // level stays the same, as the wrapper is not data.
    if (tag == tagMap && inner.isMap())
        return Value(interpretMembers(*inner.asMap(), allowMarkers, level));
    if (tag == tagTime && inner.isInteger())
        return Value(Timestamp{inner.toInteger()});
    if (tag == tagBytes && inner.isString())
        return Value(QByteArray::fromBase64(inner.toString().toLatin1()));
    if (tag == tagText && inner.isString())
        return Value(QString::fromUtf8(QByteArray::fromBase64(inner.toString().toLatin1())));
    if (tag == tagDouble && inner.isString()) {
        const QString text = inner.toString();
        if (text == QLatin1String("NaN"))
            return Value(std::numeric_limits<double>::quiet_NaN());
        if (text == QLatin1String("Infinity"))
            return Value(std::numeric_limits<double>::infinity());
        if (text == QLatin1String("-Infinity"))
            return Value(-std::numeric_limits<double>::infinity());
    }
    // Where markers are not allowed, their tags fall through to the end and count as damage, so a
    // stored document cannot yield one.
    if (allowMarkers) {
        if (tag == tagServerTimestamp)
            return Value::serverTimestamp();
        if (tag == tagDeleteField)
            return Value::deleteField();
        if (tag == tagArrayUnion && inner.isArray())
            return Value::arrayUnion(interpretElements(*inner.asArray(), false, level));
        if (tag == tagIncrement && inner.isInteger())
            return Value::increment(inner.toInteger());
        if (tag == tagIncrement && inner.isDouble())
            return Value::increment(inner.toDouble());
    }
    // An unknown tag, or a known one with the wrong kind of content, is not passed on as a map:
    // encoding would have wrapped a real map with such a name in "$map".
    damaged();
}

Value parse(QByteArrayView json)
{
    Reader reader(json);
    const Value value = reader.value(0);
    reader.finish();
    return value;
}

// A document's data: the document's own map is level 0.
Map interpretData(const Value &raw, bool allowMarkers)
{
    const Value value = interpret(raw, allowMarkers, 0);
    // The outermost value can also be an array, a scalar or a tag such as a timestamp, none of
    // which is a document's data.
    if (!value.isMap())
        damaged();
    return value.toMap();
}

} // namespace

QByteArray JsonValueCodec::encode(const Map &data)
{
    QByteArray out;
    out.reserve(256);
    // Markers are refused here, since this text is the stored document itself; encodeWrites() is
    // the form that keeps them.
    putMap(out, data, false, 0);
    return out;
}

Map JsonValueCodec::decode(QByteArrayView json)
{
    Reader reader(json);
    // Reads in one pass what interpretData() does in two, with the document's own map at level 0
    // as in encode().
    const Value value = reader.data(0, 0, false);
    reader.finish();
    if (!value.isMap())
        damaged();
    return value.toMap();
}

QByteArray JsonValueCodec::encodeWrites(const QList<Write> &writes)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < writes.size(); ++i) {
        if (i)
            out.append(',');
        // Each write becomes {"kind":"...","path":"...","data":{...}}. The kind's name is appended
        // without escaping, so it must not contain a quote, a backslash or a control character;
        // the path goes through putString().
        out.append("{\"kind\":\"").append(writeKindName(writes[i].kind)).append("\",\"path\":");
        putString(out, writes[i].path);
        out.append(",\"data\":");
        // Markers stay in the queued data, each write starting again at level 0, and
        // decodeWrites() reads them back under the same rules.
        putMap(out, writes[i].data, true, 0);
        out.append('}');
    }
    out.append(']');
    return out;
}

QList<Write> JsonValueCodec::decodeWrites(QByteArrayView json)
{
    // The envelope is read as it is; only each write's data counts against the nesting limit.
    const Value list = parse(json);
    if (!list.isArray())
        damaged();
    QList<Write> writes;
    for (const Value &item : *list.asArray()) {
        const Map *fields = item.asMap();
        // An entry that is not an object or has no data makes the whole list fail; no partial list
        // is returned.
        if (!fields || !fields->contains(QStringLiteral("data")))
            damaged();
        Write write;
        // A kind that writeKindNamed() does not know is damage as well, so no write is returned
        // with a guessed kind.
        const std::optional<Write::Kind> kind = writeKindNamed(fields->value(QStringLiteral("kind")).toString());
        if (!kind)
            damaged();
        write.kind = *kind;
        write.path = fields->value(QStringLiteral("path")).toString();
        write.data = interpretData(fields->value(QStringLiteral("data")), true);
        writes.append(write);
    }
    return writes;
}

char *JsonValueCodec::writeEscape(char *out, char16_t c)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    *out++ = '\\';
    switch (c) {
    case '"': *out++ = '"'; break;
    case '\\': *out++ = '\\'; break;
    case '\n': *out++ = 'n'; break;
    case '\r': *out++ = 'r'; break;
    case '\t': *out++ = 't'; break;
    default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = hexDigits[c >> 4];
        *out++ = hexDigits[c & 0xf];
    }
    return out;
}

} // namespace docdb
