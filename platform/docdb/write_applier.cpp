/*
 * Works out what a document holds after one write. The apply method picks a path by the write's
 * kind: a set goes through resolveMap, a merge through mergeInto, an update through updateAt, and
 * resolve turns the markers they meet into stored values. The validate methods check a write on
 * its own, without the current document. The helpers change copies of the maps, so neither the
 * write nor the document passed in is altered, and the only state kept between calls is the
 * caller's record of checked containers.
 */
#include "write_applier.h"

#include "cloud_error.h"
#include "document_path.h"
#include "value_rules.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace docdb {

namespace {

[[noreturn]] void invalid(const QString &message)
{
    throw CloudError::store(codes::invalidArgument, message);
}

// Descends through arrays and maps alike, so a marker in a map that itself sits in an array is
// refused too.
void checkPlain(const Value &value)
{
    if (value.isSentinel())
        invalid(QStringLiteral("Write markers are not allowed inside arrays."));
    if (value.isArray()) {
        for (const auto &element : value.toArray())
            checkPlain(element);
    } else if (value.isMap()) {
        const Map map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            checkPlain(it.value());
    }
}

// A missing or non-numeric field counts as 0. Two integers stay an integer and stop at the range
// limits instead of wrapping: the largest qint64 plus 1 stays the largest. With a double on either
// side the sum is a double, so 5 plus 0.5 gives 5.5.
Value incremented(const std::optional<Value> &existing, const IncrementSentinel &inc)
{
    const Value base = existing && existing->isNumber() ? *existing : Value(qint64(0));
    if (base.isInteger() && std::holds_alternative<qint64>(inc.by)) {
        const qint64 a = base.toInteger();
        const qint64 b = std::get<qint64>(inc.by);
        qint64 sum;
        if (__builtin_add_overflow(a, b, &sum))
            sum = b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return Value(sum);
    }
    const double by = std::holds_alternative<qint64>(inc.by) ? double(std::get<qint64>(inc.by)) : std::get<double>(inc.by);
    return Value(base.toDouble() + by);
}

// A field that is missing or not an array starts as an empty one.
Value unioned(const std::optional<Value> &existing, const ArrayUnionSentinel &u)
{
    Array result = existing && existing->isArray() ? existing->toArray() : Array{};
    for (const auto &element : u.elements) {
        checkPlain(element);
        // The comparison is with the result as it grows, so a repeat among the new elements is
        // added once: [1, 2] with [2, 3, 3] gives [1, 2, 3]. Repeats already stored stay.
        const bool present = std::any_of(result.cbegin(), result.cend(),
                                         [&](const Value &v) { return Value::compare(v, element) == 0; });
        if (!present)
            result.append(element);
    }
    return Value(result);
}

// Declared ahead because resolve and resolveMap call each other for nested maps.
Map resolveMap(const Map &incoming, Timestamp serverTime);

// The stored value for an incoming one at a place that held `existing`.
Value resolve(const Value &incoming, const std::optional<Value> &existing, Timestamp serverTime)
{
    switch (incoming.type()) {
    case Value::Type::ServerTimestamp: return Value(serverTime);
    // Merges and updates handle their own deletions before calling resolve, so this is reached
    // from a set, or from inside a map given whole as an update's value.
    case Value::Type::DeleteField:
        invalid(QStringLiteral("A field can only be deleted by a merge or an update."));
    case Value::Type::ArrayUnion: return unioned(existing, *incoming.asArrayUnion());
    case Value::Type::Increment: return incremented(existing, *incoming.asIncrement());
    case Value::Type::Array: checkPlain(incoming); return incoming;
    case Value::Type::Map: return Value(resolveMap(incoming.toMap(), serverTime));
    default: return incoming;
    }
}

// Passes no existing value down, since the map replaces what was there: an increment by 3 in it
// gives 3 whatever the old field held.
Map resolveMap(const Map &incoming, Timestamp serverTime)
{
    // What holds no marker stays shared with the write instead of being built again.
    std::optional<Map> out;
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
        const Value &value = it.value();
        Value resolved = resolve(value, std::nullopt, serverTime);
        const Map *map = value.asMap();
        // Plain values and arrays come back as they were. A nested map needs storing only when
        // resolving it had to build a new one, which shows in it no longer sharing data with the
        // original.
        if (!value.isSentinel() && (!map || resolved.asMap()->isSharedWith(*map)))
            continue;
        if (!out)
            out = incoming;
        out->insert(it.key(), std::move(resolved));
    }
    return out ? std::move(*out) : incoming;
}

std::optional<Value> valueOf(const Map &map, const QString &key)
{
    auto it = map.constFind(key);
    if (it == map.cend())
        return std::nullopt;
    return it.value();
}

// Recurses into non-empty maps and leaves the fields not mentioned alone: {a: {y: 3}} merged into
// {a: {x: 1, y: 2}} gives {a: {x: 1, y: 3}}. An empty map takes the last branch and replaces the
// field, because merging it would change nothing.
void mergeInto(Map &target, const Map &incoming, Timestamp serverTime)
{
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
        const Value &v = it.value();
        if (v.type() == Value::Type::DeleteField) {
            target.remove(it.key());
        } else if (v.isMap() && !v.toMap().isEmpty()) {
            const auto existing = valueOf(target, it.key());
            // A field that held something other than a map is replaced by one built from nothing.
            Map nested = existing && existing->isMap() ? existing->toMap() : Map{};
            mergeInto(nested, v.toMap(), serverTime);
            target.insert(it.key(), nested);
        } else {
            target.insert(it.key(), resolve(v, valueOf(target, it.key()), serverTime));
        }
    }
}

// Handles one path segment per call; index must be below the number of segments. Setting "a.b" to
// 5 in {a: {c: 1}} gives {a: {b: 5, c: 1}}.
void updateAt(Map &target, const QStringList &segments, qsizetype index, const Value &v, Timestamp serverTime)
{
    const QString &key = segments[index];
    const bool deleting = v.type() == Value::Type::DeleteField;
    if (index == segments.size() - 1) {
        if (deleting)
            target.remove(key);
        else
            target.insert(key, resolve(v, valueOf(target, key), serverTime));
        return;
    }
    const auto existing = valueOf(target, key);
    const bool isMap = existing && existing->isMap();
    // Nothing lies below a missing or non-map parent, so the deletion ends here; going on would
    // create empty maps or overwrite a plain value.
    if (deleting && !isMap)
        return;
    Map nested = isMap ? existing->toMap() : Map{};
    updateAt(nested, segments, index + 1, v, serverTime);
    // The nested map is a copy, so the change reaches the document only by storing it back at each
    // level.
    target.insert(key, nested);
}

} // namespace

namespace {

// checkValue(value, level) for each field at the level it lands on.
template <typename CheckValue>
void validateWith(const Write &write, CheckValue checkValue)
{
    paths::documentSegments(write.path);
    if (write.kind != Write::Kind::Update) {
        for (auto it = write.data.cbegin(); it != write.data.cend(); ++it) {
            valueRules::checkFieldName(it.key());
            checkValue(it.value(), 1);
        }
        return;
    }
    for (auto it = write.data.cbegin(); it != write.data.cend(); ++it) {
        const QStringList segments = it.key().split(QLatin1Char('.'));
        // "a.b" puts its value inside the map a: one level per dot.
        if (segments.size() - 1 > valueRules::maxNesting)
            valueRules::tooDeep();
        for (const auto &segment : segments)
            paths::checkSegment(segment);
        // The value of "a.b.c" is checked at level 3, the level it would have if a set wrote it
        // inside maps a and b.
        checkValue(it.value(), int(segments.size()));
    }
}

// A container of a few elements is checked again rather than looked up.
constexpr qsizetype smallestRememberedContainer = 4;

// Counts direct elements only, and gives 0 for anything that is not a container, so plain values
// are never remembered.
qsizetype containerSize(const Value &value)
{
    if (const Array *array = value.asArray())
        return array->size();
    if (const Map *map = value.asMap())
        return map->size();
    return 0;
}

} // namespace

void WriteApplier::validate(const Write &write)
{
    validateWith(write, [](const Value &value, int level) { valueRules::checkValue(value, level); });
}

void WriteApplier::validate(const Write &write, SharedContainerFacts<int> &checked)
{
    validateWith(write, [&checked](const Value &value, int level) {
        // A container that passed at level 2 is skipped at levels 1 and 2, but checked again at
        // level 3, where it reaches deeper. The level is recorded only after checkValue returns,
        // so a value that throws is not noted as valid.
        int *passedAt = checked.find(value);
        if (passedAt && *passedAt >= level)
            return;
        valueRules::checkValue(value, level);
        if (passedAt)
            *passedAt = level;
        else if (containerSize(value) >= smallestRememberedContainer)
            checked.remember(value, level);
    });
}

std::optional<Map> WriteApplier::apply(const std::optional<Map> &current, const Write &write, Timestamp serverTime)
{
    switch (write.kind) {
    case Write::Kind::Set: return resolveMap(write.data, serverTime);
    case Write::Kind::Merge: {
        // Merging into a missing document creates it.
        Map result = current.value_or(Map{});
        mergeInto(result, write.data, serverTime);
        return result;
    }
    case Write::Kind::Update: {
        if (!current)
            throw CloudError::store(codes::notFound,
                                    QStringLiteral("No document to update: %1").arg(write.path));
        Map result = *current;
        // Fields are applied one after another, each to the result of those before it.
        for (auto it = write.data.cbegin(); it != write.data.cend(); ++it)
            updateAt(result, it.key().split(QLatin1Char('.')), 0, it.value(), serverTime);
        return result;
    }
    case Write::Kind::Delete: return std::nullopt;
    }
    return std::nullopt;
}

Timestamp WriteApplier::now()
{
    using namespace std::chrono;
    return Timestamp{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

} // namespace docdb
