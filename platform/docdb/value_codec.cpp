/*
 * Packs a document map into a compact binary form and reads it back, whole or only for chosen
 * top-level fields. A version byte comes first, then the root map; a value is a tag byte followed
 * by its payload, if it has one. Encoding recurses through putValue and putMap into one Writer,
 * while decoding moves one Reader forward over borrowed bytes, so both sides must agree on the
 * layout of each tag. Input that runs short, nests too deep or has bytes left over throws a
 * data-loss CloudError.
 */
#include "value_codec.h"

#include "cloud_error.h"
#include "value_rules.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <map>

namespace docdb {

namespace {

// Written as the first byte and compared by checkHeader, which rejects any other value: raising it
// makes documents already stored unreadable unless the reader accepts both.
constexpr char formatVersion = 1;

// These letters are part of the stored form: changing one breaks the reading of existing
// documents. Booleans have two tags and so need no payload.
enum Tag : char {
    TagNull = 'n',
    TagFalse = 'f',
    TagTrue = 't',
    TagInteger = 'i',
    TagDouble = 'd',
    TagTimestamp = 'T',
    TagString = 's',
    TagBytes = 'b',
    TagArray = 'a',
    TagMap = 'm',
};

// The encoded bytes, grown by doubling and written through a raw pointer: a document is
// hundreds of small pieces, each too small for a call into QByteArray.
class Writer {
public:
    Writer() { grow(1024); }

    void byte(char c) { *room(1) = c; }
    // Nothing is copied for size 0, where `data` may be null, which memcpy does not allow.
    void bytes(const char *data, qsizetype size)
    {
        if (size > 0)
            std::memcpy(room(size), data, size_t(size));
    }
    void varint(quint64 v)
    {
        // A 64-bit number in groups of seven bits takes at most ten bytes, so ten are claimed and
        // the unused ones given back below. For 300 the bytes are 0xac and 0x02: n is 2, and
        // m_used goes back by 8.
        char *p = room(10);
        qsizetype n = 0;
        while (v >= 0x80) {
            p[n++] = char((v & 0x7f) | 0x80);
            v >>= 7;
        }
        p[n++] = char(v);
        m_used -= 10 - n;
    }
    void fixed(quint64 v)
    {
        char *p = room(8);
        // Lowest byte first, whatever the byte order of the machine, so the stored form is the
        // same everywhere.
        for (int i = 0; i < 8; ++i)
            p[i] = char((v >> (8 * i)) & 0xff);
    }
    QByteArray take()
    {
        // The buffer is longer than what was written, so it is cut to m_used. The Writer must not
        // be used after this, as its buffer has been moved out.
        m_out.truncate(m_used);
        return std::move(m_out);
    }

    // `size` bytes to write at once.
    char *room(qsizetype size)
    {
        // Doubling keeps the number of reallocations small, and the maximum covers a single piece
        // larger than the doubled buffer. The returned pointer holds only until the next call,
        // which may move the buffer.
        if (m_used + size > m_out.size())
            grow(std::max(m_out.size() * 2, m_used + size));
        char *p = m_data + m_used;
        m_used += size;
        return p;
    }

private:
    void grow(qsizetype size)
    {
        m_out.resize(size);
        // Resizing may move the bytes, so the raw pointer is fetched again each time.
        m_data = m_out.data();
    }

    QByteArray m_out;
    char *m_data = nullptr;
    qsizetype m_used = 0;
};

void putText(Writer &out, const QString &text)
{
    // Field names and most texts are ASCII: written in place, without a converted copy.
    const qsizetype size = text.size();
    const char16_t *units = QStringView(text).utf16();
    if (std::all_of(units, units + size, [](char16_t unit) { return unit < 0x80; })) {
        // For ASCII text the number of UTF-16 units is also the number of UTF-8 bytes, so the
        // length can be written before the text is converted.
        out.varint(quint64(size));
        char *to = out.room(size);
        for (qsizetype i = 0; i < size; ++i)
            to[i] = char(units[i]);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // The length counts UTF-8 bytes, not characters: "é" is one unit in the QString but is written
    // with length 2.
    out.varint(quint64(utf8.size()));
    out.bytes(utf8.constData(), utf8.size());
}

void putMap(Writer &out, const Map &map, int level);

// `level`: the nesting a map or array takes at this place (see valueRules).
void putValue(Writer &out, const Value &value, int level)
{
    // Checked before the tag is written and before going deeper, with the same limit as in the
    // Reader, so that a document which encodes is not refused for its depth when read.
    if ((value.isArray() || value.isMap()) && level > valueRules::maxNesting)
        valueRules::tooDeep();
    switch (value.type()) {
    case Value::Type::Null: out.byte(TagNull); break;
    case Value::Type::Bool: out.byte(value.toBool() ? TagTrue : TagFalse); break;
    case Value::Type::Integer:
        out.byte(TagInteger);
        out.fixed(quint64(value.toInteger()));
        break;
    case Value::Type::Double: {
        out.byte(TagDouble);
        const double d = value.toDouble();
        quint64 bits;
        // The bit pattern is copied, so negative zero, infinities and NaN come back unchanged.
        std::memcpy(&bits, &d, sizeof bits);
        out.fixed(bits);
        break;
    }
    case Value::Type::Timestamp:
        out.byte(TagTimestamp);
        out.fixed(quint64(value.toTimestamp().micros));
        break;
    case Value::Type::String:
        out.byte(TagString);
        putText(out, *value.asString());
        break;
    case Value::Type::Bytes: {
        out.byte(TagBytes);
        const QByteArray bytes = value.toBytes();
        out.varint(quint64(bytes.size()));
        out.bytes(bytes.constData(), bytes.size());
        break;
    }
    case Value::Type::Array: {
        out.byte(TagArray);
        const Array &array = *value.asArray();
        out.varint(quint64(array.size()));
        for (const auto &element : array)
            putValue(out, element, level + 1);
        break;
    }
    case Value::Type::Map:
        putMap(out, *value.asMap(), level);
        break;
    default:
        // A marker stands for a change still to be applied, so it must be resolved before
        // encoding. Throwing here abandons the whole document, since the Writer is local to
        // encode().
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("A write marker cannot be stored as a value."));
    }
}

void putMap(Writer &out, const Map &map, int level)
{
    out.byte(TagMap);
    out.varint(quint64(map.size()));
    // QMap iterates in ascending key order, which Reader::mapBody relies on for speed. For example
    // {a: true} takes six bytes with its header: 1, 'm', 1, 1, 'a', 't'.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        putText(out, it.key());
        putValue(out, it.value(), level + 1);
    }
}

// Field names come back in every document: each distinct name is converted once per thread
// and shared by every map that holds it, instead of allocated again for each document.
class FieldNames {
public:
    static QString of(QByteArrayView utf8)
    {
        // One table per thread, so no lock is needed.
        thread_local FieldNames names;
        return names.lookup(utf8);
    }

private:
    // Names longer than this are rare and mostly data used as keys: not kept.
    static constexpr qsizetype longestKept = 64;
    // Bounded whatever the documents hold; starts over when full.
    static constexpr qsizetype mostKept = 4096;

    QString lookup(QByteArrayView utf8)
    {
        if (utf8.size() > longestKept)
            return QString::fromUtf8(utf8);
        // Wraps the caller's bytes without a copy, which is enough for a look-up. The insertion
        // below makes a real copy for the key, because the table outlives those bytes.
        const QByteArray raw = QByteArray::fromRawData(utf8.data(), utf8.size());
        if (const auto found = m_names.constFind(raw); found != m_names.cend())
            return found.value();
        // Maps already built keep their names, as each QString holds its own share of the text.
        if (m_names.size() >= mostKept)
            m_names.clear();
        QString name = QString::fromUtf8(utf8);
        m_names.insert(utf8.toByteArray(), name);
        return name;
    }

    QHash<QByteArray, QString> m_names;
};

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_data(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    [[noreturn]] static void damaged()
    {
        throw CloudError::store(codes::dataLoss, QStringLiteral("A stored document is damaged."));
    }

    bool atEnd() const { return m_data == m_end; }

    char byte()
    {
        if (m_data == m_end)
            damaged();
        return *m_data++;
    }

    quint64 varint()
    {
        quint64 v = 0;
        // At most ten bytes are read, for shifts 0 to 63; if the tenth still announces another,
        // the input is damaged.
        for (int shift = 0; shift < 64; shift += 7) {
            const auto b = quint8(byte());
            v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        damaged();
    }

    quint64 fixed()
    {
        const char *p = take(8);
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v |= quint64(quint8(p[i])) << (8 * i);
        return v;
    }

    const char *take(quint64 size)
    {
        // The size is compared with what is left instead of being added to the pointer, so a huge
        // damaged length cannot overflow it.
        if (size > quint64(m_end - m_data))
            damaged();
        const char *p = m_data;
        m_data += size;
        return p;
    }

    QString text()
    {
        const quint64 size = varint();
        const char *p = take(size);
        return QString::fromUtf8(p, qsizetype(size));
    }

    QString fieldName()
    {
        const quint64 size = varint();
        const char *p = take(size);
        return FieldNames::of(QByteArrayView(p, qsizetype(size)));
    }

    // `depth`: the nesting a map or array read here takes. Bounded so that damaged input
    // cannot exhaust the stack.
    Value value(int depth)
    {
        const char tag = byte();
        if ((tag == TagArray || tag == TagMap) && depth > valueRules::maxNesting)
            damaged();
        switch (tag) {
        case TagNull: return Value();
        case TagFalse: return Value(false);
        case TagTrue: return Value(true);
        case TagInteger: return Value(qint64(fixed()));
        case TagDouble: {
            const quint64 bits = fixed();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Value(d);
        }
        case TagTimestamp: return Value(Timestamp{qint64(fixed())});
        case TagString: return Value(text());
        case TagBytes: {
            const quint64 size = varint();
            const char *p = take(size);
            // Copies the bytes, so the value stays valid after the input buffer is gone.
            return Value(QByteArray(p, qsizetype(size)));
        }
        case TagArray: {
            const quint64 count = varint();
            Array array;
            // Each element takes a byte at least, and a damaged count must not reserve much.
            array.reserve(qsizetype(std::min<quint64>({count, quint64(m_end - m_data), 1024})));
            // A count larger than the input can hold ends in damaged() once the bytes run out.
            for (quint64 i = 0; i < count; ++i)
                array.append(value(depth + 1));
            return Value(array);
        }
        case TagMap: return Value(mapBody(depth));
        default: damaged();
        }
    }

    // Moves past one value, checking its bounds, without building it.
    void skip(int depth)
    {
        // Must follow the layout that value() reads, tag by tag: a payload skipped with the wrong
        // length would make the next field start in the middle of this one.
        const char tag = byte();
        if ((tag == TagArray || tag == TagMap) && depth > valueRules::maxNesting)
            damaged();
        switch (tag) {
        case TagNull:
        case TagFalse:
        case TagTrue: return;
        case TagInteger:
        case TagDouble:
        case TagTimestamp: take(8); return;
        case TagString:
        // The length is read first, then that many bytes are passed over without converting them.
        case TagBytes: take(varint()); return;
        case TagArray: {
            const quint64 count = varint();
            for (quint64 i = 0; i < count; ++i)
                skip(depth + 1);
            return;
        }
        case TagMap: {
            const quint64 count = varint();
            for (quint64 i = 0; i < count; ++i) {
                take(varint());
                skip(depth + 1);
            }
            return;
        }
        default: damaged();
        }
    }

    Map selectedFields(const QSet<QByteArray> &wanted)
    {
        const quint64 count = varint();
        Map map;
        for (quint64 i = 0; i < count; ++i) {
            const quint64 size = varint();
            const char *key = take(size);
            // Only borrowed for the test against `wanted`; the name put in the map comes from
            // FieldNames and owns its text.
            const QByteArray name = QByteArray::fromRawData(key, qsizetype(size));
            // Fields of the root map lie at level 1, as in encode(), where the root is level 0. An
            // unwanted value must still be skipped, because the next key starts right after it.
            if (wanted.contains(name))
                map.insert(FieldNames::of(QByteArrayView(key, qsizetype(size))), value(1));
            else
                skip(1);
        }
        return map;
    }

    // Keys are written in ascending order: each goes at the end without a search (any
    // other order still reads right, only slower; a repeated key keeps its last value).
    Map mapBody(int depth)
    {
        const quint64 count = varint();
        // A std::map takes the hint at its end and is then handed to the QMap whole, which avoids
        // a search for each key.
        std::map<QString, Value> map;
        for (quint64 i = 0; i < count; ++i) {
            // Read in its own statement, because the key precedes its value in the input.
            QString key = fieldName();
            map.insert_or_assign(map.end(), std::move(key), value(depth + 1));
        }
        return Map(std::move(map));
    }

private:
    const char *m_data;
    const char *m_end;
};

void checkHeader(Reader &reader)
{
    // The left side of || is evaluated first, so the version byte is read before the tag.
    if (reader.byte() != formatVersion || reader.byte() != TagMap)
        Reader::damaged();
}

} // namespace

QByteArray ValueCodec::encode(const Map &data)
{
    Writer out;
    out.byte(formatVersion);
    putMap(out, data, 0);
    return out.take();
}

Map ValueCodec::decode(QByteArrayView bytes)
{
    Reader reader(bytes);
    checkHeader(reader);
    Map map = reader.mapBody(0);
    // Bytes left after the root map mean that a count or length was wrong, even though each single
    // read succeeded.
    if (!reader.atEnd())
        Reader::damaged();
    return map;
}

Map ValueCodec::decodeFields(QByteArrayView bytes, const QSet<QString> &fields)
{
    QSet<QByteArray> wanted;
    // Converted once to UTF-8, so that keys can be compared as raw bytes without making a QString
    // of each. Only top-level names match; a dotted path is taken as one name.
    for (const auto &field : fields)
        wanted.insert(field.toUtf8());
    Reader reader(bytes);
    checkHeader(reader);
    // A wanted field that the document lacks is simply absent from the result. The skipped values
    // still have their bounds checked, so a truncated document fails here as it does in decode().
    Map map = reader.selectedFields(wanted);
    if (!reader.atEnd())
        Reader::damaged();
    return map;
}

} // namespace docdb
