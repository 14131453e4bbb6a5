/*
 * Converts one day of opening hours between its stored map and the struct, and applies partial
 * changes to a copy. Reading is lenient about times and the open flag, so a blank time becomes an
 * absent one; writing puts out all six keys, with a null value for an absent time.
 */
#include "restaurant_opening_hours.h"

#include "stored_numbers.h"

namespace restaurant {

namespace {

std::optional<QString> readTime(const docdb::Map &map, const QString &key)
{
    const QString text = map.value(key).toText().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

docdb::Value timeValue(const std::optional<QString> &time)
{
    return time ? docdb::Value(*time) : docdb::Value();
}

using Time = std::optional<QString>;

// An empty optional means "leave as it is", so only the flag can remove a time. With 12:00-14:00
// stored and only a new end of 14:30, the range becomes 12:00-14:30.
void applyRange(Time &start, Time &end, bool clear, const Time &newStart, const Time &newEnd)
{
    if (clear) {
        start.reset();
        end.reset();
        return;
    }
    if (newStart)
        start = newStart;
    if (newEnd)
        end = newEnd;
}

} // namespace

RestaurantOpeningHours RestaurantOpeningHours::fromMap(const docdb::Map &map)
{
    RestaurantOpeningHours hours;
    // The presence of "isOpen" decides, not its value: a null there still hides "open".
    const docdb::Value open = map.contains(QStringLiteral("isOpen")) ? map.value(QStringLiteral("isOpen"))
                                                                     : map.value(QStringLiteral("open"));
    // Only a stored boolean false closes the day; a missing key, a null or a text leaves it open.
    hours.isOpen = !(open.isBool() && !open.toBool());
    // The range is not checked here; RestaurantProfile::fromMap keeps only entries whose day is in
    // its week.
    hours.day = detail::readWholeNumber(map.value(QStringLiteral("day")), QStringLiteral("day"), 1);
    hours.lunchStart = readTime(map, QStringLiteral("lunchStart"));
    hours.lunchEnd = readTime(map, QStringLiteral("lunchEnd"));
    hours.dinnerStart = readTime(map, QStringLiteral("dinnerStart"));
    hours.dinnerEnd = readTime(map, QStringLiteral("dinnerEnd"));
    return hours;
}

docdb::Map RestaurantOpeningHours::toMap() const
{
    return {
        {QStringLiteral("day"), day},
        {QStringLiteral("isOpen"), isOpen},
        {QStringLiteral("lunchStart"), timeValue(lunchStart)},
        {QStringLiteral("lunchEnd"), timeValue(lunchEnd)},
        {QStringLiteral("dinnerStart"), timeValue(dinnerStart)},
        {QStringLiteral("dinnerEnd"), timeValue(dinnerEnd)},
    };
}

RestaurantOpeningHours RestaurantOpeningHours::copyWith(const Changes &changes) const
{
    RestaurantOpeningHours copy = *this;
    if (changes.isOpen)
        copy.isOpen = *changes.isOpen;
    applyRange(copy.lunchStart, copy.lunchEnd, changes.clearLunch, changes.lunchStart, changes.lunchEnd);
    applyRange(copy.dinnerStart, copy.dinnerEnd, changes.clearDinner, changes.dinnerStart, changes.dinnerEnd);
    return copy;
}

} // namespace restaurant
