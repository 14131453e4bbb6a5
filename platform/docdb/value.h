#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace docdb {

class Value;
using Array = QList<Value>;
using Map = QMap<QString, Value>;

// Store timestamp: UTC microseconds since the Unix epoch.
struct Timestamp {
    qint64 micros = 0;

    static Timestamp fromDateTime(const QDateTime &dateTime);
    QDateTime toUtcDateTime() const;
    QDateTime toLocalDateTime() const;
    friend auto operator<=>(const Timestamp &, const Timestamp &) = default;
};

// Write-side markers resolved by the store when a write is applied.
struct ServerTimestampSentinel {
    friend bool operator==(const ServerTimestampSentinel &, const ServerTimestampSentinel &) = default;
};
struct DeleteFieldSentinel {
    friend bool operator==(const DeleteFieldSentinel &, const DeleteFieldSentinel &) = default;
};
struct ArrayUnionSentinel {
    Array elements;
    friend bool operator==(const ArrayUnionSentinel &, const ArrayUnionSentinel &) = default;
};
struct IncrementSentinel {
    std::variant<qint64, double> by;
    friend bool operator==(const IncrementSentinel &, const IncrementSentinel &) = default;
};

// A document value: null, bool, 64-bit integer, double, text, timestamp,
// bytes, array or map; write-side sentinels are only valid inside writes.
class Value {
public:
    enum class Type {
        Null,
        Bool,
        Integer,
        Double,
        Timestamp,
        String,
        Bytes,
        Array,
        Map,
        ServerTimestamp,
        DeleteField,
        ArrayUnion,
        Increment,
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_data(v) {}
    Value(int v) : m_data(qint64(v)) {}
    Value(qint64 v) : m_data(v) {}
    Value(double v) : m_data(v) {}
    Value(Timestamp v) : m_data(v) {}
    Value(const QString &v) : m_data(v) {}
    Value(const char *v) : m_data(QString::fromUtf8(v)) {}
    Value(const QByteArray &v) : m_data(v) {}
    Value(const Array &v) : m_data(v) {}
    Value(const Map &v) : m_data(v) {}
    Value(ServerTimestampSentinel v) : m_data(v) {}
    Value(DeleteFieldSentinel v) : m_data(v) {}
    Value(ArrayUnionSentinel v) : m_data(std::move(v)) {}
    Value(IncrementSentinel v) : m_data(v) {}

    static Value serverTimestamp() { return ServerTimestampSentinel{}; }
    static Value deleteField() { return DeleteFieldSentinel{}; }
    static Value arrayUnion(Array elements) { return ArrayUnionSentinel{std::move(elements)}; }
    static Value increment(qint64 by) { return IncrementSentinel{by}; }
    static Value increment(double by) { return IncrementSentinel{by}; }

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isTimestamp() const { return type() == Type::Timestamp; }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isArray() const { return type() == Type::Array; }
    bool isMap() const { return type() == Type::Map; }
    bool isSentinel() const { return type() >= Type::ServerTimestamp; }

    // Exact accessors: the value of that type, or the fallback.
    bool toBool(bool fallback = false) const;
    qint64 toInteger(qint64 fallback = 0) const;
    double toDouble(double fallback = 0.0) const; // integers widen
    Timestamp toTimestamp(Timestamp fallback = {}) const;
    QString toString(const QString &fallback = {}) const;
    QByteArray toBytes() const;
    Array toArray() const;
    Map toMap() const;

    std::optional<double> asNumber() const;

    const ArrayUnionSentinel *asArrayUnion() const { return std::get_if<ArrayUnionSentinel>(&m_data); }
    const IncrementSentinel *asIncrement() const { return std::get_if<IncrementSentinel>(&m_data); }
    // Borrowed views without a copy; null for another type.
    const Array *asArray() const { return std::get_if<Array>(&m_data); }
    const Map *asMap() const { return std::get_if<Map>(&m_data); }
    const QString *asString() const { return std::get_if<QString>(&m_data); }

    // Text form of any value, as lenient readers take a text key
    // ("" for null; numbers without trailing zeros; timestamps in ISO-8601 UTC).
    QString toText() const;

    friend bool operator==(const Value &a, const Value &b) { return a.m_data == b.m_data; }

    // The store's cross-type order: null < bool < number < timestamp < text < bytes < array < map.
    static int compare(const Value &a, const Value &b);

private:
    std::variant<std::monostate, bool, qint64, double, Timestamp, QString, QByteArray, Array, Map,
                 ServerTimestampSentinel, DeleteFieldSentinel, ArrayUnionSentinel, IncrementSentinel>
        m_data;
};

// Reads a nested field ("a.b.c"); nullopt when any step is missing.
std::optional<Value> fieldAt(const Map &map, const QString &dottedPath);

} // namespace docdb
