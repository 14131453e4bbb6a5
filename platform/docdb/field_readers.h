#pragma once

#include "value.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// Lenient readers of the keys of stored maps, as every reader of documents takes them: a missing
// and a null key read alike, a text key takes the text form of any value, a flag is read only from
// a stored boolean. A key holding a kind a typed reader cannot take is reported through the
// caller's WrongKind, which throws the caller's own error.
namespace docdb::fields {

enum class Expected { Number, Integer, List };

// Throws; a reader that calls it does not return.
using WrongKind = void (*)(const QString &key, Expected expected);

// The value under key, or nullptr when the key is missing or null.
const Value *find(const Map &map, const QString &key);

// The text form of the value (see Value::toText); the fallback when missing or null.
QString text(const Map &map, const QString &key, const QString &fallback = {});
std::optional<QString> optionalText(const Map &map, const QString &key);

// True only for the boolean true.
bool isTrue(const Map &map, const QString &key);
// False only for the boolean false.
bool trueUnlessFalse(const Map &map, const QString &key);

// Any number as a double.
std::optional<double> optionalNumber(const Map &map, const QString &key, WrongKind wrongKind);

// The integral part of a number when Int holds it (NaN, infinities and values beyond it have none).
template <std::integral Int>
std::optional<Int> integralPart(const Value &value)
{
    using Limits = std::numeric_limits<Int>;
    if (value.isInteger()) {
        const qint64 whole = value.toInteger();
        if (whole >= qint64(Limits::min()) && whole <= qint64(Limits::max()))
            return Int(whole);
        return std::nullopt;
    }
    if (!value.isDouble())
        return std::nullopt;
    // Limits::max() + 1 is a power of two, which a double holds exactly.
    const double truncated = std::trunc(value.toDouble());
    if (truncated >= double(Limits::min()) && truncated < double(Limits::max()) + 1.0)
        return Int(truncated);
    return std::nullopt;
}

[[noreturn]] void reject(WrongKind wrongKind, const QString &key, Expected expected);

template <std::integral Int>
std::optional<Int> optionalInteger(const Map &map, const QString &key, WrongKind wrongKind)
{
    const Value *value = find(map, key);
    if (!value)
        return std::nullopt;
    if (const auto whole = integralPart<Int>(*value))
        return whole;
    reject(wrongKind, key, Expected::Integer);
}

// A list (missing: empty).
Array list(const Map &map, const QString &key, WrongKind wrongKind);
// The text form of each entry of a list.
QStringList texts(const Map &map, const QString &key, WrongKind wrongKind);

} // namespace docdb::fields
