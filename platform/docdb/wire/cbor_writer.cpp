/*
 * Writes Value trees as CBOR bytes appended to the caller's buffer, in one recursive pass.
 * appendValue() and appendMap() turn the NaN choice from a run-time argument into a template
 * argument once, and the recursion through arrays and maps then carries it. Counts and lengths go
 * out in a head before the content they describe, so each must be known before that content is
 * written.
 */
#include "cbor_writer.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace docdb::wire {

namespace {

enum Major : quint8 { unsignedInteger = 0, negativeInteger = 1, byteString = 2, textString = 3, array = 4, map = 5, tag = 6 };

void appendNull(QByteArray &out)
{
    out.append(char(0xf6));
}

template <NaNs nans>
void appendDouble(QByteArray &out, double value)
{
    if constexpr (nans == NaNs::quiet) {
        if (std::isnan(value))
            value = std::numeric_limits<double>::quiet_NaN();
    }
    // The bits are swapped as an integer because CBOR is big-endian. A double takes nine bytes
    // even when a shorter float would hold it: 1.0 becomes fb 3f f0 and six zero bytes, which
    // keeps it apart from the integer 1.
    const auto big = qToBigEndian(std::bit_cast<quint64>(value));
    out.append(char(0xfb));
    out.append(reinterpret_cast<const char *>(&big), sizeof big);
}

template <NaNs nans>
void appendAnyValue(QByteArray &out, const Value &value);

template <NaNs nans>
void appendArray(QByteArray &out, const Array &items)
{
    appendHead(out, array, quint64(items.size()));
    for (const Value &item : items)
        appendAnyValue<nans>(out, item);
}

template <NaNs nans>
void appendAnyMap(QByteArray &out, const Map &map)
{
    appendMapHead(out, quint64(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        appendText(out, it.key());
        appendAnyValue<nans>(out, it.value());
    }
}

template <NaNs nans>
void appendAnyValue(QByteArray &out, const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: appendNull(out); return;
    case Value::Type::Bool: out.append(char(value.toBool() ? 0xf5 : 0xf4)); return;
    case Value::Type::Integer: appendInteger(out, value.toInteger()); return;
    case Value::Type::Double: appendDouble<nans>(out, value.toDouble()); return;
    // A tag is a head of its own, and the item after it is its content. One microsecond before the
    // epoch is d9 69 78 for tag 27000, then 20 for -1.
    case Value::Type::Timestamp:
        appendHead(out, tag, tags::timestamp);
        appendInteger(out, value.toTimestamp().micros);
        return;
    case Value::Type::String: appendText(out, *value.asString()); return;
    case Value::Type::Bytes: {
        const QByteArray bytes = value.toBytes();
        appendHead(out, byteString, quint64(bytes.size()));
        out.append(bytes);
        return;
    }
    case Value::Type::Array: appendArray<nans>(out, *value.asArray()); return;
    case Value::Type::Map: appendAnyMap<nans>(out, *value.asMap()); return;
    // A tag must be followed by an item, so the null fills the place of content that this sentinel
    // does not have.
    case Value::Type::ServerTimestamp:
        appendHead(out, tag, tags::serverTimestamp);
        appendNull(out);
        return;
    case Value::Type::DeleteField:
        appendHead(out, tag, tags::deleteField);
        appendNull(out);
        return;
    case Value::Type::ArrayUnion:
        appendHead(out, tag, tags::arrayUnion);
        appendArray<nans>(out, value.asArrayUnion()->elements);
        return;
    case Value::Type::Increment: {
        appendHead(out, tag, tags::increment);
        const auto &by = value.asIncrement()->by;
        if (const qint64 *integer = std::get_if<qint64>(&by))
            appendInteger(out, *integer);
        else
            appendDouble<nans>(out, std::get<double>(by));
        return;
    }
    }
    appendNull(out);
}

} // namespace

// Arguments below 24 sit in the first byte; larger ones follow it in 1, 2, 4 or 8 bytes, most
// significant first, with 24 to 27 in the low five bits naming the width. For major type 0, in
// hex, the number 23 is 17, 24 is 18 18 and 500 is 19 01 f4.
void appendHead(QByteArray &out, quint8 major, quint64 argument)
{
    const char type = char(major << 5);
    if (argument < 24) {
        out.append(char(type | char(argument)));
        return;
    }
    const int bytes = argument <= 0xff ? 1 : argument <= 0xffff ? 2 : argument <= 0xffffffffu ? 4 : 8;
    out.append(char(type | char(bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27)));
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((argument >> (8 * i)) & 0xff));
}

void appendMapHead(QByteArray &out, quint64 count)
{
    appendHead(out, map, count);
}

void appendText(QByteArray &out, QStringView text)
{
    // Most texts are plain ASCII: their bytes are their UTF-16 units.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        appendHead(out, textString, quint64(text.size()));
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char *bytes = out.data() + at;
        for (const QChar c : text)
            *bytes++ = char(c.unicode());
        return;
    }
    // Converted before the head is written, since the head counts bytes, not UTF-16 units: U+00E9
    // is one unit but gives 62 c3 a9.
    const QByteArray utf8 = text.toUtf8();
    appendHead(out, textString, quint64(utf8.size()));
    out.append(utf8);
}

void appendLatin1(QByteArray &out, QLatin1StringView text)
{
    appendHead(out, textString, quint64(text.size()));
    out.append(text.data(), text.size());
}

void appendInteger(QByteArray &out, qint64 value)
{
    // CBOR stores a negative n as -1 - n, so -500 goes out as 499. This form cannot overflow for
    // the lowest qint64, where plain negation would.
    if (value >= 0)
        appendHead(out, unsignedInteger, quint64(value));
    else
        appendHead(out, negativeInteger, quint64(-1 - value));
}

void appendValue(QByteArray &out, const Value &value, NaNs nans)
{
    if (nans == NaNs::quiet)
        appendAnyValue<NaNs::quiet>(out, value);
    else
        appendAnyValue<NaNs::asTheyAre>(out, value);
}

void appendMap(QByteArray &out, const Map &map, NaNs nans)
{
    if (nans == NaNs::quiet)
        appendAnyMap<NaNs::quiet>(out, map);
    else
        appendAnyMap<NaNs::asTheyAre>(out, map);
}

} // namespace docdb::wire
