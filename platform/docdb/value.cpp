/*
 * Implements the document value type: conversions of timestamps, typed reads with a fallback, a
 * text form, a total ranking across types, and the look-up of nested fields. The accessors convert
 * nothing but integers to double; another type gives the fallback. toText() and compare() recurse
 * through arrays and maps.
 */
#include "value.h"

#include <QTimeZone>

#include <cmath>

namespace docdb {

Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    // QDateTime counts in milliseconds, so a timestamp made here is a whole number of them.
    return Timestamp{dateTime.toMSecsSinceEpoch() * 1000};
}

QDateTime Timestamp::toUtcDateTime() const
{
    // Floor division keeps pre-epoch instants on the right millisecond.
    qint64 ms = micros / 1000;
    // Integer division rounds toward zero: -1500 micros give -1 with remainder -500, so the step
    // down gives -2. Exactly -2000 has no remainder and stays -2.
    if (micros % 1000 < 0)
        --ms;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

QDateTime Timestamp::toLocalDateTime() const
{
    return toUtcDateTime().toLocalTime();
}

bool Value::toBool(bool fallback) const
{
    if (auto v = std::get_if<bool>(&m_data))
        return *v;
    return fallback;
}

qint64 Value::toInteger(qint64 fallback) const
{
    if (auto v = std::get_if<qint64>(&m_data))
        return *v;
    return fallback;
}

double Value::toDouble(double fallback) const
{
    return asNumber().value_or(fallback);
}

std::optional<double> Value::asNumber() const
{
    if (auto v = std::get_if<qint64>(&m_data))
        return double(*v);
    if (auto v = std::get_if<double>(&m_data))
        return *v;
    return std::nullopt;
}

Timestamp Value::toTimestamp(Timestamp fallback) const
{
    if (auto v = std::get_if<Timestamp>(&m_data))
        return *v;
    return fallback;
}

QString Value::toString(const QString &fallback) const
{
    if (auto v = std::get_if<QString>(&m_data))
        return *v;
    return fallback;
}

QByteArray Value::toBytes() const
{
    if (auto v = std::get_if<QByteArray>(&m_data))
        return *v;
    return {};
}

Array Value::toArray() const
{
    if (auto v = std::get_if<Array>(&m_data))
        return *v;
    return {};
}

Map Value::toMap() const
{
    if (auto v = std::get_if<Map>(&m_data))
        return *v;
    return {};
}

namespace {

QString doubleText(double d)
{
    // Whole doubles below 1e15 fit a qint64 exactly and keep a ".0" that tells them from integers:
    // 3.0 gives "3.0", while the integer 3 gives "3".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d)) + QStringLiteral(".0");
    // Seventeen significant digits are enough to tell any two doubles apart, at the price of texts
    // such as 0.10000000000000001 for 0.1.
    return QString::number(d, 'g', 17);
}

int typeRank(Value::Type t)
{
    switch (t) {
    case Value::Type::Null: return 0;
    case Value::Type::Bool: return 1;
    // Integers and doubles share a rank, so that they are ordered by value and not by type.
    case Value::Type::Integer:
    case Value::Type::Double: return 2;
    case Value::Type::Timestamp: return 3;
    case Value::Type::String: return 4;
    case Value::Type::Bytes: return 5;
    case Value::Type::Array: return 6;
    case Value::Type::Map: return 7;
    // Write-side markers come after every storable value.
    default: return 8;
    }
}

template <typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const Value &a, const Value &b)
{
    // Two integers are compared without going through double, which cannot tell 9007199254740993
    // from 9007199254740992. A mixed pair is compared as doubles.
    if (a.isInteger() && b.isInteger())
        return threeWay(a.toInteger(), b.toInteger());
    const double x = a.toDouble();
    const double y = b.toDouble();
    // NaN sorts before every other number, as the hosted store does.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) ? (std::isnan(y) ? 0 : -1) : 1;
    return threeWay(x, y);
}

} // namespace

QString Value::toText() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Integer: return QString::number(toInteger());
    case Type::Double: return doubleText(toDouble());
    case Type::Timestamp: return toTimestamp().toUtcDateTime().toString(Qt::ISODateWithMs);
    case Type::String: return toString();
    case Type::Bytes: return QString::fromLatin1(toBytes().toBase64());
    case Type::Array: {
        QStringList parts;
        // Elements are joined as they are, without quotes or escapes: the one text "a, b" and the
        // two texts "a" and "b" both give [a, b].
        for (const auto &v : std::get<Array>(m_data))
            parts << v.toText();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Type::Map: {
        QStringList parts;
        const auto &map = std::get<Map>(m_data);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << it.key() + QStringLiteral(": ") + it.value().toText();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default: return {};
    }
}

// The rank of the type decides first, the content only within one rank. A result of 0 is looser
// than operator==: the integer 1 and the double 1.0 compare as 0, yet they are not equal, because
// they are held as different variant alternatives.
int Value::compare(const Value &a, const Value &b)
{
    const int ra = typeRank(a.type());
    const int rb = typeRank(b.type());
    if (ra != rb)
        return threeWay(ra, rb);
    switch (a.type()) {
    case Type::Null: return 0;
    case Type::Bool: return threeWay(a.toBool(), b.toBool());
    case Type::Integer:
    case Type::Double: return compareNumbers(a, b);
    case Type::Timestamp: return threeWay(a.toTimestamp(), b.toTimestamp());
    case Type::String: return threeWay(a.toString(), b.toString());
    case Type::Bytes: return threeWay(a.toBytes(), b.toBytes());
    case Type::Array: {
        const auto x = a.toArray();
        const auto y = b.toArray();
        // The first differing element decides, so [2] comes after [1, 9]; when one array is the
        // start of the other, the shorter comes first.
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            if (int c = compare(x[i], y[i]))
                return c;
        }
        return threeWay(x.size(), y.size());
    }
    case Type::Map: {
        const auto x = a.toMap();
        const auto y = b.toMap();
        auto i = x.cbegin();
        auto j = y.cbegin();
        // Both maps are walked in key order, and at each place the key counts before the value:
        // {a: 1, b: 2} comes before {a: 1, c: 0} because b < c.
        for (; i != x.cend() && j != y.cend(); ++i, ++j) {
            if (int c = threeWay(i.key(), j.key()))
                return c;
            if (int c = compare(i.value(), j.value()))
                return c;
        }
        return threeWay(x.size(), y.size());
    }
    // Reached by markers only, which all share a rank and so compare as 0 whatever they hold.
    default: return 0;
    }
}

std::optional<Value> fieldAt(const Map &map, const QString &dottedPath)
{
    // A dot always separates steps, so a key that itself contains a dot cannot be reached. An
    // empty path gives one empty segment and looks up the key "".
    const auto segments = dottedPath.split(QLatin1Char('.'));
    const Map *current = &map;
    Map holder;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        auto it = current->constFind(segments[i]);
        if (it == current->cend())
            return std::nullopt;
        // A field that is present but null returns a null Value, not nullopt.
        if (i == segments.size() - 1)
            return it.value();
        if (!it.value().isMap())
            return std::nullopt;
        // `it` may point into the map that holder has now; toMap() makes its own shared copy
        // before the assignment lets that map go.
        holder = it.value().toMap();
        current = &holder;
    }
    return std::nullopt;
}

} // namespace docdb
