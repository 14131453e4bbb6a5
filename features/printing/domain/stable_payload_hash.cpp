/*
 * Turns a stored value into one fixed JSON text and hashes that text. appendCanonical walks the
 * value recursively and appends to a single shared buffer, using the string and number helpers for
 * the leaves; stablePayloadHash then runs over the finished bytes in both directions. Any change
 * to the text written here changes the hash of the values concerned, so it would no longer match
 * one computed before.
 */
#include "stable_payload_hash.h"

#include "print_time.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace printing {

namespace {

// Requires a zone, either Z or an offset, because a local time without one names no definite
// instant. Seconds and up to nine fraction digits are optional, so a time of 10:00Z qualifies but
// a bare 10:00 or a date alone does not.
bool looksLikeExplicitIsoDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[T ][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:\.[0-9]{1,9})?)?(?:Z|[+-][0-9]{2}:?[0-9]{2})$)"));
    return pattern.match(text).hasMatch();
}

void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (const char byte : text.toUtf8()) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be taken for
        // control characters below; as unsigned values they are copied through unchanged.
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xf]);
            } else {
                out.append(byte);
            }
        }
    }
    out.append('"');
}

// The shortest digits that read back to the same double, laid out like JavaScript's
// number text (fixed between 1e-7 and 1e21, exponent otherwise), ".0" on whole values.
void appendDouble(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        // JSON has no form for these; their text keeps them distinct.
        appendJsonString(out, std::isnan(value) ? QStringLiteral("NaN")
                                                : (value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")));
        return;
    }
    // Negative zero compares equal to zero but keeps its sign in the text, so the two hash
    // differently.
    if (value == 0) {
        out.append(std::signbit(value) ? "-0.0" : "0.0");
        return;
    }
    char buffer[64];
    // The longest shortest form has 24 characters (sign, 17 digits, point and an exponent such as
    // e+308), so the buffer cannot run out.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QByteArray scientific(buffer, int(result.ptr - buffer));
    const int ePos = scientific.indexOf('e');
    QByteArray mantissa = scientific.left(ePos);
    const int exponent = scientific.mid(ePos + 1).toInt();
    const bool negative = mantissa.startsWith('-');
    if (negative)
        mantissa.remove(0, 1);
    const QByteArray digits = mantissa.replace(".", "");
    const int k = int(digits.size());
    // n is where the decimal point falls, counted from the start of the k digits. For 123.45 the
    // digits are 12345 and the exponent is 2, so n is 3 and the text splits into 123 and 45.
    const int n = exponent + 1;
    if (negative)
        out.append('-');
    // The digits end at or before the point, so zeros fill the gap: 1500 has digits 15 and n = 4,
    // giving 1500.0.
    if (k <= n && n <= 21) {
        out.append(digits);
        out.append(QByteArray(n - k, '0'));
        out.append(".0");
    } else if (0 < n && n <= 21) {
        out.append(digits.left(n));
        out.append('.');
        // The value is below 1 and -n zeros follow the point: 0.00025 has digits 25 and n = -3,
        // giving 0.00025.
        out.append(digits.mid(n));
    } else if (-6 < n && n <= 0) {
        out.append("0.");
        out.append(QByteArray(-n, '0'));
        out.append(digits);
    } else {
        // One digit stays before the point and the exponent is n - 1: 2.5e-7 has n = -6 and is
        // written 2.5e-7, while 1e21 has n = 22 and gives 1e+21.
        out.append(digits.left(1));
        if (k > 1) {
            out.append('.');
            out.append(digits.mid(1));
        }
        out.append('e');
        out.append(n - 1 >= 0 ? "+" : "-");
        out.append(QByteArray::number(std::abs(n - 1)));
    }
}

void appendCanonical(QByteArray &out, const docdb::Value &value)
{
    using Type = docdb::Value::Type;
    switch (value.type()) {
    case Type::Null:
        out.append("null");
        return;
    case Type::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    case Type::Integer:
        out.append(QByteArray::number(value.toInteger()));
        return;
    case Type::Double:
        appendDouble(out, value.toDouble());
        return;
    case Type::Timestamp:
        appendJsonString(out, toUtcIsoText(value.toTimestamp()));
        return;
    case Type::String: {
        const QString text = value.toString();
        const QString trimmed = text.trimmed();
        if (looksLikeExplicitIsoDateTime(trimmed)) {
            // Texts naming the same instant, such as 12:00+02:00 and 10:00Z on one day, give the
            // same output, as does a timestamp of that instant. A text that has the right shape
            // but does not parse is written as plain text.
            if (const auto instant = parseIsoInstant(trimmed)) {
                appendJsonString(out, toUtcIsoText(*instant));
                return;
            }
        }
        // Writes the untrimmed text, so surrounding spaces count in ordinary strings; they are
        // dropped only around recognised date-times.
        appendJsonString(out, text);
        return;
    }
    case Type::Array: {
        out.append('[');
        bool first = true;
        // Items keep their stored order, so the same items in another order give another hash.
        for (const docdb::Value &item : *value.asArray()) {
            if (!first)
                out.append(',');
            first = false;
            appendCanonical(out, item);
        }
        out.append(']');
        return;
    }
    case Type::Map: {
        // QMap keeps its keys in QString order, which is UTF-16 code-unit order.
        out.append('{');
        const docdb::Map &map = *value.asMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                out.append(',');
            appendJsonString(out, it.key());
            out.append(':');
            appendCanonical(out, it.value());
        }
        out.append('}');
        return;
    }
    default:
        appendJsonString(out, value.toText());
        return;
    }
}

quint32 fnv1a(quint32 hash, unsigned char byte)
{
    // FNV-1a mixes the byte in before multiplying; the unsigned product wraps modulo 2^32, as the
    // algorithm expects.
    return (hash ^ byte) * 16777619u;
}

QString hex8(quint32 value)
{
    // Pads with zeros to eight digits, so 0x1a2b becomes 00001a2b and the two joined halves have a
    // fixed length.
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

} // namespace

QByteArray canonicalJson(const docdb::Value &value)
{
    QByteArray out;
    appendCanonical(out, value);
    return out;
}

QString stablePayloadHash(const docdb::Value &value)
{
    const QByteArray bytes = canonicalJson(value);
    constexpr quint32 offsetBasis = 2166136261u;
    quint32 forward = offsetBasis;
    for (const char byte : bytes)
        forward = fnv1a(forward, static_cast<unsigned char>(byte));
    // Mixing the length into the start value keeps the passes apart. With equal starts, a text
    // that reads the same both ways, such as 11, would give two identical halves.
    quint32 backward = quint32(bytes.size()) ^ offsetBasis;
    for (auto it = bytes.crbegin(); it != bytes.crend(); ++it)
        backward = fnv1a(backward, static_cast<unsigned char>(*it));
    return hex8(forward) + hex8(backward);
}

} // namespace printing
