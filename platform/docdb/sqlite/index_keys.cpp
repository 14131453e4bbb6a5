/*
 * Turns field values into byte strings whose plain byte order follows the order of the values, so
 * that a filter becomes a few key ranges. Entries for a document and ranges for a filter are built
 * by the same key function and must change together. Keys lose detail (long text is cut, a map
 * leaves only its kind), so a range may hold documents that do not match, and the filter still has
 * to be checked on them. Packing writes a list of entries as one byte string and unpacking reads
 * it back.
 */
#include "index_keys.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value_codec.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace docdb {

namespace {

// Long text and bytes are cut: an index of every order note in full would cost more
// than the documents.
constexpr qsizetype maxPayloadBytes = 64;
// First byte of an array element's key, beside the value kinds 1..8.
constexpr char elementKind = 0x40;

// The number leads every key, so it sets the order between types. Integer and double share one
// kind, which lets 1 and 1.0 meet under the same key. Packed entries carry these numbers:
// renumbering makes them disagree with new ranges.
char kindOf(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: return 1;
    case Value::Type::Bool: return 2;
    case Value::Type::Integer:
    case Value::Type::Double: return 3;
    case Value::Type::Timestamp: return 4;
    case Value::Type::String: return 5;
    case Value::Type::Bytes: return 6;
    case Value::Type::Array: return 7;
    case Value::Type::Map: return 8;
    default: return 9;
    }
}

void putBigEndian(QByteArray &out, quint64 v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xff));
}

quint64 orderedDouble(double d)
{
    // NaN sorts before every number; -0 and 0 are equal.
    if (std::isnan(d))
        return 0;
    if (d == 0)
        d = 0;
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    // Positive numbers get the top bit set and so sort above the negative ones, whose bits are all
    // flipped because a larger magnitude must sort lower: -1.0 becomes 400F FFFF FFFF FFFF, 1.0
    // becomes BFF0 0000 0000 0000.
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

// An offset of 0 makes the key of a field's own value, `elementKind` that of an array element: the
// text "a" gives 05 00 61 or 45 00 61. Null, arrays and maps have no payload, so all arrays share
// the key 07.
QByteArray keyOf(const Value &value, char kindOffset)
{
    QByteArray key(1, char(kindOffset + kindOf(value)));
    switch (value.type()) {
    case Value::Type::Bool: key.append(value.toBool() ? '\1' : '\0'); break;
    case Value::Type::Integer:
    case Value::Type::Double: putBigEndian(key, orderedDouble(value.toDouble())); break;
    case Value::Type::Timestamp:
        // Flipping the sign bit puts times before the epoch first: -1 becomes 7FFF FFFF FFFF FFFF,
        // 0 becomes 8000 0000 0000 0000.
        putBigEndian(key, quint64(value.toTimestamp().micros) ^ (quint64(1) << 63));
        break;
    case Value::Type::String: {
        // UTF-16 code units, big-endian: the byte order of QString's own comparison.
        const QString text = value.toString();
        // At most 32 units of two bytes each: texts that differ only after their 32nd unit share a
        // key.
        const qsizetype units = std::min(text.size(), maxPayloadBytes / 2);
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t unit = text.at(i).unicode();
            key.append(char(unit >> 8));
            key.append(char(unit & 0xff));
        }
        break;
    }
    case Value::Type::Bytes: key.append(value.toBytes().left(maxPayloadBytes)); break;
    default: break;
    }
    return key;
}

// The smallest key above every key starting with `prefix`'s first byte.
QByteArray afterKind(char kind)
{
    return QByteArray(1, char(kind + 1));
}

// Keys equal to `key`, and only them.
IndexKeys::Range exactly(const QByteArray &key)
{
    // The end is exclusive, and nothing sorts between a key and the same key with a zero byte
    // added. For "a" the range ends at 05 00 61 00, just below "ab" at 05 00 61 00 62.
    return {key, key + QByteArray(1, '\0')};
}

// Seven bits per byte, lowest first, the top bit saying that more follow: 300 is written as AC 02.
void putVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// Reads length-prefixed chunks as views into the given bytes, which must outlive them. Bytes that
// end too early throw instead of being read past.
class PackedReader {
public:
    explicit PackedReader(QByteArrayView bytes) : m_data(bytes.data()), m_end(bytes.data() + bytes.size()) {}
    bool atEnd() const { return m_data == m_end; }
    QByteArrayView chunk()
    {
        quint64 size = 0;
        for (int shift = 0;; shift += 7) {
            // A 64-bit length takes ten bytes at most, the last at shift 63; an eleventh means
            // damage.
            if (m_data == m_end || shift > 63)
                damaged();
            const auto b = quint8(*m_data++);
            size |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
        }
        // Checked against what is left before the pointer moves, so it cannot pass the end.
        if (size > quint64(m_end - m_data))
            damaged();
        QByteArrayView view(m_data, qsizetype(size));
        m_data += size;
        return view;
    }

private:
    [[noreturn]] static void damaged()
    {
        throw CloudError::store(codes::internal, QStringLiteral("A stored index entry is damaged."));
    }
    const char *m_data;
    const char *m_end;
};

} // namespace

QList<IndexEntry> IndexKeys::of(const Map &data)
{
    // The map is in field order and a value's key sorts before its elements' keys: only
    // the elements of an array need sorting.
    QList<IndexEntry> entries;
    entries.reserve(data.size());
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        entries.append({it.key(), keyOf(it.value(), 0)});
        const Array *elements = it.value().asArray();
        if (!elements || elements->isEmpty())
            continue;
        QList<QByteArray> keys;
        keys.reserve(elements->size());
        for (const auto &element : *elements)
            keys.append(keyOf(element, elementKind));
        std::sort(keys.begin(), keys.end());
        // A repeated element yields one entry: [3, 1, 3] gives the array's own key 07 and two
        // element keys.
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (auto &key : keys)
            entries.append({it.key(), std::move(key)});
    }
    return entries;
}

QList<IndexEntry> IndexKeys::ofEncoded(QByteArrayView data)
{
    if (data.isEmpty())
        return {};
    try {
        return of(ValueCodec::decode(data));
    } catch (const CloudError &) {
        // Data that cannot be decoded yields no entries, just as empty data does, and the caller
        // is not told which it was.
        return {};
    }
}

// No value means that no ranges can be given for this filter; an empty list means that no key can
// match, as for `In` with no candidates.
std::optional<QList<IndexKeys::Range>> IndexKeys::rangesFor(const FieldFilter &filter)
{
    // Entries are made for top-level fields only, so a path into a map has none to search.
    if (filter.field.contains(QLatin1Char('.')))
        return std::nullopt;
    const Value &operand = filter.value;
    const QByteArray key = keyOf(operand, 0);
    const char kind = key.front();
    // Bounds stay inclusive of the operand's own key: keys are coarse, the matcher decides.
    switch (filter.op) {
    case FilterOp::Equal: return QList<Range>{exactly(key)};
    case FilterOp::In: {
        QSet<QByteArray> keys;
        // The operand must be an array here. The set merges candidates with the same key, such as
        // 1 and 1.0, so that no range is searched twice.
        for (const auto &candidate : *operand.asArray())
            keys.insert(keyOf(candidate, 0));
        QList<QByteArray> sorted(keys.cbegin(), keys.cend());
        std::sort(sorted.begin(), sorted.end());
        QList<Range> ranges;
        for (const auto &k : std::as_const(sorted))
            ranges.append(exactly(k));
        return ranges;
    }
    case FilterOp::ArrayContains: return QList<Range>{exactly(keyOf(operand, elementKind))};
    case FilterOp::Less:
    // The bare kind byte sorts before every key of its kind, so the range stays within the
    // operand's type: numbers run from 03, and upwards they end before 04.
    case FilterOp::LessOrEqual: return QList<Range>{{QByteArray(1, kind), key + QByteArray(1, '\0')}};
    case FilterOp::Greater:
    case FilterOp::GreaterOrEqual: return QList<Range>{{key, afterKind(kind)}};
    // Covers every whole-value key, the operand's own included, and stops before the element keys
    // at 0x40.
    case FilterOp::NotEqual: return QList<Range>{{QByteArray(1, '\1'), QByteArray(1, elementKind)}};
    }
    return std::nullopt;
}

// Lengths come before the bytes because keys may contain zeros, which rules out a separator. The
// order of the entries is kept.
QByteArray IndexKeys::pack(const QList<IndexEntry> &entries)
{
    QByteArray out;
    out.reserve(entries.size() * 32);
    for (const auto &entry : entries) {
        const QByteArray field = entry.field.toUtf8();
        putVarint(out, quint64(field.size()));
        out.append(field);
        putVarint(out, quint64(entry.key.size()));
        out.append(entry.key);
    }
    return out;
}

QList<IndexEntry> IndexKeys::unpack(QByteArrayView packed)
{
    QList<IndexEntry> entries;
    PackedReader reader(packed);
    while (!reader.atEnd()) {
        const QByteArrayView field = reader.chunk();
        // A field name without its key runs into the end here and throws as damaged.
        const QByteArrayView key = reader.chunk();
        entries.append({QString::fromUtf8(field), key.toByteArray()});
    }
    return entries;
}

} // namespace docdb
