/*
 * Answers questions about one date or moment from a profile's weekly opening hours. Apart from
 * calendarServiceKey, each public function starts at openingHoursForDay, which picks the weekday's
 * entry. Time texts become minutes since midnight, so that ranges compare as plain integers. For a
 * service key, the readable ranges become windows, the nearest window within tolerance gives the
 * suffix, and calendarServiceKey covers the moments that no service claims. No state is kept
 * between calls.
 */
#include "service_schedule.h"

#include <QLocale>
#include <QStringList>

#include <optional>
#include <utility>

namespace restaurant {

namespace {

constexpr int toleranceMinutes = 120;

struct ServiceWindowMatch {
    QString key; // "midi" or "soir"
    int start = 0;
    int end = 0;
};

// "12:30" gives 12 * 60 + 30 = 750. A missing text, one without exactly one colon, or a part that
// is not a whole number gives no value.
std::optional<int> parseTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = parts[0].toInt(&hoursOk);
    const int minutes = parts[1].toInt(&minutesOk);
    if (!hoursOk || !minutesOk)
        return std::nullopt;
    return hours * 60 + minutes;
}

// Both ends must be readable; one bad end drops the whole range.
std::optional<std::pair<int, int>> rangeToMinutes(const std::optional<QString> &start, const std::optional<QString> &end)
{
    const auto s = parseTime(start);
    const auto e = parseTime(end);
    if (!s || !e)
        return std::nullopt;
    return std::pair{*s, *e};
}

// Lunch goes in before dinner because serviceKeyForDateTime takes the last window as the day's
// last service.
QList<ServiceWindowMatch> serviceWindows(const RestaurantOpeningHours &hours)
{
    QList<ServiceWindowMatch> windows;
    if (const auto lunch = rangeToMinutes(hours.lunchStart, hours.lunchEnd))
        windows.append({QStringLiteral("midi"), lunch->first, lunch->second});
    if (const auto dinner = rangeToMinutes(hours.dinnerStart, hours.dinnerEnd))
        windows.append({QStringLiteral("soir"), dinner->first, dinner->second});
    return windows;
}

// Widened windows can overlap, so the nearest wins. With lunch until 15:00 (900) and dinner from
// 18:00 (1080), 16:00 (960) lies 60 minutes from lunch and 120 from dinner, which gives lunch.
std::optional<ServiceWindowMatch> matchingServiceWindow(const QList<ServiceWindowMatch> &windows, int m)
{
    std::optional<ServiceWindowMatch> best;
    int bestDistance = 0;
    for (const auto &window : windows) {
        if (m < window.start - toleranceMinutes || m > window.end + toleranceMinutes)
            continue;
        const int distance = m < window.start ? window.start - m : (m > window.end ? m - window.end : 0);
        // The strict comparison leaves a tie with the earlier window: 16:30 in that example is 90
        // minutes from both and stays with lunch.
        if (!best || distance < bestDistance) {
            best = window;
            bestDistance = distance;
        }
    }
    return best;
}

int minutesOfDay(const QDateTime &dateTime)
{
    return dateTime.time().hour() * 60 + dateTime.time().minute();
}

bool inRange(const std::optional<std::pair<int, int>> &range, int m)
{
    return range && range->first <= m && m <= range->second;
}

} // namespace

QString calendarServiceKey(const QDate &date)
{
    // The C locale keeps the key independent of the device's language settings.
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd")) + QStringLiteral("-service");
}

// The first entry for the weekday wins. Qt counts Monday as 1 and Sunday as 7, while the default
// list is indexed from 0, hence the minus one. The date must be valid, as an invalid one has
// weekday 0.
RestaurantOpeningHours openingHoursForDay(const RestaurantProfile &profile, const QDate &date)
{
    const int weekday = date.dayOfWeek();
    for (const auto &hours : profile.openingHours) {
        if (hours.day == weekday)
            return hours;
    }
    return RestaurantProfile::defaultOpeningHours().at(weekday - 1);
}

bool isClosedDay(const RestaurantProfile &profile, const QDate &date)
{
    return !openingHoursForDay(profile, date).isOpen;
}

QString serviceKeyForDateTime(const RestaurantProfile &profile, const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const RestaurantOpeningHours hours = openingHoursForDay(profile, date);
    if (!hours.isOpen)
        return calendarServiceKey(date);
    const int m = minutesOfDay(dateTime);
    const QString dayText = QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd"));
    const QList<ServiceWindowMatch> windows = serviceWindows(hours);
    if (const auto match = matchingServiceWindow(windows, m))
        return dayText + QLatin1Char('-') + match->key;
    // With dinner ending at 21:30 (1290), tolerance runs out at 23:30 (1410), yet 23:45 still gets
    // "soir". Moments before the first window or in a gap between two fall through to the calendar
    // key.
    if (!windows.isEmpty() && m > windows.last().end + toleranceMinutes)
        return dayText + QLatin1Char('-') + windows.last().key;
    return calendarServiceKey(date);
}

bool isWithinAnyOpeningRange(const RestaurantProfile &profile, const QDateTime &dateTime)
{
    const RestaurantOpeningHours hours = openingHoursForDay(profile, dateTime.date());
    if (!hours.isOpen)
        return false;
    const int m = minutesOfDay(dateTime);
    // An unreadable range counts as not containing the moment, so the other one can still decide.
    return inRange(rangeToMinutes(hours.lunchStart, hours.lunchEnd), m)
        || inRange(rangeToMinutes(hours.dinnerStart, hours.dinnerEnd), m);
}

QString openingSummaryForDay(const RestaurantProfile &profile, const QDate &date)
{
    const RestaurantOpeningHours hours = openingHoursForDay(profile, date);
    if (!hours.isOpen)
        return QStringLiteral("Fermé");
    QStringList ranges;
    // The texts are shown as stored, without parsing, for example "12:00–14:00 • 19:00–21:30".
    if (hours.lunchStart && hours.lunchEnd)
        ranges << *hours.lunchStart + QStringLiteral("–") + *hours.lunchEnd;
    if (hours.dinnerStart && hours.dinnerEnd)
        ranges << *hours.dinnerStart + QStringLiteral("–") + *hours.dinnerEnd;
    return ranges.isEmpty() ? QStringLiteral("Ouvert") : ranges.join(QStringLiteral(" • "));
}

} // namespace restaurant
