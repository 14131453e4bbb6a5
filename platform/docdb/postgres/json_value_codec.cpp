#include "json_value_codec.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value_rules.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace docdb {

namespace {

const QString tagText = QStringLiteral("$text");
const QString tagDouble = QStringLiteral("$double");
const QString tagTime = QStringLiteral("$time");
const QString tagBytes = QStringLiteral("$bytes");
const QString tagMap = QStringLiteral("$map");
const QString tagServerTimestamp = QStringLiteral("$serverTimestamp");
const QString tagDeleteField = QStringLiteral("$deleteField");
const QString tagArrayUnion = QStringLiteral("$arrayUnion");
const QString tagIncrement = QStringLiteral("$increment");

// The queue's envelope around each write's data: the list, then the write's object.
constexpr int envelopeLevels = 2;
// JSON levels the reader accepts: the document's own map, each data level and a tagged value
// ({"$time": ...}) in the deepest may take two each ({"$map": {...}}), plus the envelope's
// own. The data's true nesting is checked as the tags are read.
constexpr int jsonLevels = 2 * (valueRules::maxNesting + 2) + envelopeLevels;

[[noreturn]] void damaged()
{
    throw CloudError::store(codes::dataLoss, QStringLiteral("A stored document is damaged."));
}

void putString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (quint8(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(quint8(c)));
                out.append(buf);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

void putTagged(QByteArray &out, const QString &tag, const QByteArray &json)
{
    out.append('{');
    putString(out, tag);
    out.append(':');
    out.append(json);
    out.append('}');
}

QByteArray doubleText(double d)
{
    if (std::isnan(d))
        return "\"NaN\"";
    if (std::isinf(d))
        return d > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    QByteArray text = QByteArray::number(d, 'f', QLocale::FloatingPointShortest);
    if (!text.contains('.'))
        text.append(".0");
    return text;
}

// `level`: the nesting a map or array takes at this place (see valueRules).
void putValue(QByteArray &out, const Value &value, bool allowMarkers, int level);

void putMap(QByteArray &out, const Map &map, bool allowMarkers, int level)
{
    if (level > valueRules::maxNesting)
        valueRules::tooDeep();
    bool needsWrap = false;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().contains(QChar(0)))
            throw CloudError::store(codes::invalidArgument, QStringLiteral("A field name cannot hold the character U+0000."));
        needsWrap = needsWrap || it.key().startsWith(QLatin1Char('$'));
    }
    if (needsWrap) {
        out.append('{');
        putString(out, tagMap);
        out.append(':');
    }
    out.append('{');
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!first)
            out.append(',');
        first = false;
        putString(out, it.key());
        out.append(':');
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
    if (value.isSentinel() && !allowMarkers)
        throw CloudError::store(codes::invalidArgument, QStringLiteral("A write marker cannot be stored as a value."));
    switch (value.type()) {
    case Value::Type::Null: out.append("null"); break;
    case Value::Type::Bool: out.append(value.toBool() ? "true" : "false"); break;
    case Value::Type::Integer: out.append(QByteArray::number(value.toInteger())); break;
    case Value::Type::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d))
            out.append(doubleText(d));
        else
            putTagged(out, tagDouble, doubleText(d));
        break;
    }
    case Value::Type::Timestamp: putTagged(out, tagTime, QByteArray::number(value.toTimestamp().micros)); break;
    case Value::Type::String: {
        const QString text = value.toString();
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
        putArray(elements, value.asArrayUnion()->elements, false, level);
        putTagged(out, tagArrayUnion, elements);
        break;
    }
    case Value::Type::Increment: {
        const auto &by = value.asIncrement()->by;
        QByteArray number;
        putValue(number, std::holds_alternative<qint64>(by) ? Value(std::get<qint64>(by)) : Value(std::get<double>(by)),
                 false, level);
        putTagged(out, tagIncrement, number);
        break;
    }
    }
}

// A strict reader of plain JSON, as jsonb prints it back.
class Reader {
public:
    explicit Reader(QByteArrayView json) : m_p(json.data()), m_end(json.data() + json.size()) {}

    Value value(int depth)
    {
        if (depth > jsonLevels)
            damaged();
        skipSpace();
        switch (peek()) {
        case '{': return object(depth);
        case '[': {
            ++m_p;
            Array array;
            skipSpace();
            if (peek() == ']') {
                ++m_p;
                return Value(array);
            }
            for (;;) {
                array.append(value(depth + 1));
                skipSpace();
                const char c = next();
                if (c == ']')
                    return Value(array);
                if (c != ',')
                    damaged();
            }
        }
        case '"': return Value(string());
        case 't': literal("true"); return Value(true);
        case 'f': literal("false"); return Value(false);
        case 'n': literal("null"); return Value();
        default: return number();
        }
    }

    void finish()
    {
        skipSpace();
        if (m_p != m_end)
            damaged();
    }

private:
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
            if (!std::isdigit(quint8(*m_p)) && *m_p != '-')
                integral = false;
            ++m_p;
        }
        const QByteArray text(start, m_p - start);
        bool ok = false;
        if (integral) {
            const qint64 n = text.toLongLong(&ok);
            if (!ok)
                damaged();
            return Value(n);
        }
        const double d = text.toDouble(&ok);
        if (!ok)
            damaged();
        return Value(d);
    }

    uint hex4()
    {
        uint v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = next();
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
        QByteArray utf8;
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

    Map members(int depth)
    {
        Map map;
        skipSpace();
        if (peek() == '}') {
            ++m_p;
            return map;
        }
        for (;;) {
            skipSpace();
            QString key = string();
            skipSpace();
            if (next() != ':')
                damaged();
            map.insert(key, value(depth + 1));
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
        return Value(members(depth));
    }

    const char *m_p;
    const char *m_end;
};

Value interpret(const Value &raw, bool allowMarkers, int level);

Map interpretMembers(const Map &raw, bool allowMarkers, int level)
{
    if (level > valueRules::maxNesting)
        damaged();
    Map map;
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
    if (map->size() != 1 || !map->firstKey().startsWith(QLatin1Char('$')))
        return Value(interpretMembers(*map, allowMarkers, level));
    const QString tag = map->firstKey();
    const Value &inner = map->first();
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
    if (!value.isMap())
        damaged();
    return value.toMap();
}

const char *kindName(Write::Kind kind)
{
    switch (kind) {
    case Write::Kind::Set: return "set";
    case Write::Kind::Merge: return "merge";
    case Write::Kind::Update: return "update";
    case Write::Kind::Delete: return "delete";
    }
    return "set";
}

} // namespace

QByteArray JsonValueCodec::encode(const Map &data)
{
    QByteArray out;
    out.reserve(256);
    putMap(out, data, false, 0);
    return out;
}

Map JsonValueCodec::decode(QByteArrayView json)
{
    return interpretData(parse(json), false);
}

QByteArray JsonValueCodec::encodeWrites(const QList<Write> &writes)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < writes.size(); ++i) {
        if (i)
            out.append(',');
        out.append("{\"kind\":\"").append(kindName(writes[i].kind)).append("\",\"path\":");
        putString(out, writes[i].path);
        out.append(",\"data\":");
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
        if (!fields || !fields->contains(QStringLiteral("data")))
            damaged();
        Write write;
        const QString kind = fields->value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("set"))
            write.kind = Write::Kind::Set;
        else if (kind == QLatin1String("merge"))
            write.kind = Write::Kind::Merge;
        else if (kind == QLatin1String("update"))
            write.kind = Write::Kind::Update;
        else if (kind == QLatin1String("delete"))
            write.kind = Write::Kind::Delete;
        else
            damaged();
        write.path = fields->value(QStringLiteral("path")).toString();
        write.data = interpretData(fields->value(QStringLiteral("data")), true);
        writes.append(write);
    }
    return writes;
}

} // namespace docdb
