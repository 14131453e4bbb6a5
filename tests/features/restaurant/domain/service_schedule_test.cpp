/*
 * Checks how a moment or a date is matched to a restaurant's opening hours: the key naming its
 * service, the range test, the day's summary text and the fallback for a weekday the profile
 * lacks. The three fixed dates are a closed Monday and an open Tuesday and Wednesday under the
 * default hours, 12:00 to 14:00 and 19:00 to 21:30. Tests needing other hours alter Wednesday
 * through one helper, so Monday and Tuesday keep the defaults.
 */
#include "features/restaurant/domain/service_schedule.h"

#include <gtest/gtest.h>

using namespace restaurant;

namespace {

const QDate monday(2026, 12, 14);
const QDate tuesday(2026, 12, 15);
const QDate wednesday(2026, 12, 16);

QDateTime at(const QDate &date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute));
}

// Defaults, with Wednesday changed to the given hours.
RestaurantProfile withWednesday(RestaurantOpeningHours::Changes changes)
{
    auto week = RestaurantProfile::defaultOpeningHours();
    // The week starts on Monday, so index 2 is Wednesday; it must stay in step with the wednesday
    // date above.
    week[2] = week[2].copyWith(changes);
    return RestaurantProfile::defaults().copyWith({.openingHours = week});
}

} // namespace

TEST(ServiceKeys, ToleranceAndMidnightBoundaries)
{
    const auto defaults = RestaurantProfile::defaults();
    const auto dinnerOnly = withWednesday({.clearLunch = true});
    const auto wideServices = withWednesday({.lunchStart = "11:00", .lunchEnd = "15:00",
                                             .dinnerStart = "17:00", .dinnerEnd = "22:00"});
    const auto badLunch = withWednesday({.lunchStart = "midi"});
    const auto pastMidnight = withWednesday({.dinnerStart = "19:00", .dinnerEnd = "01:00", .clearLunch = true});
    struct Case {
        const char *what;
        const RestaurantProfile &profile;
        QDateTime when;
        const char *key;
    };
    // Distance is counted in minutes to the nearest edge of a service, and 120 still counts: 10:00
    // is 120 before 12:00 and joins lunch, 9:59 does not. At 16:30 both services are 150 minutes
    // away, so the key is the neutral one. After the day's last service the limit no longer
    // applies: 23:55 is 145 minutes past 21:30 and still belongs to dinner, until the date
    // changes.
    const Case cases[] = {
        {"inside lunch", defaults, at(tuesday, 12, 30), "2026-12-15-midi"},
        {"120 min before lunch", defaults, at(tuesday, 10, 0), "2026-12-15-midi"},
        {"121 min before lunch", defaults, at(tuesday, 9, 59), "2026-12-15-service"},
        {"120 min after lunch", defaults, at(tuesday, 16, 0), "2026-12-15-midi"},
        {"between services, out of both tolerances", defaults, at(tuesday, 16, 30), "2026-12-15-service"},
        {"120 min before dinner", defaults, at(tuesday, 17, 0), "2026-12-15-soir"},
        {"120 min after dinner", defaults, at(tuesday, 23, 30), "2026-12-15-soir"},
        {"late evening joins the last service", defaults, at(tuesday, 23, 55), "2026-12-15-soir"},
        {"one minute before midnight", defaults, at(tuesday, 23, 59), "2026-12-15-soir"},
        {"midnight starts a new day", defaults, at(wednesday, 0, 0), "2026-12-16-service"},
        {"closed day", defaults, at(monday, 12, 30), "2026-12-14-service"},
        {"dinner only, morning", dinnerOnly, at(wednesday, 8, 0), "2026-12-16-service"},
        {"dinner only, late", dinnerOnly, at(wednesday, 23, 59), "2026-12-16-soir"},
        {"equal distances: lunch wins", wideServices, at(wednesday, 16, 0), "2026-12-16-midi"},
        {"unreadable lunch start leaves dinner", badLunch, at(wednesday, 12, 30), "2026-12-16-service"},
        {"unreadable lunch start, dinner", badLunch, at(wednesday, 17, 30), "2026-12-16-soir"},
        {"range past midnight never wraps", pastMidnight, at(wednesday, 0, 30), "2026-12-16-service"},
        {"range past midnight, evening", pastMidnight, at(wednesday, 20, 0), "2026-12-16-soir"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serviceKeyForDateTime(c.profile, c.when), c.key) << c.what;
}

TEST(ServiceSchedule, DayQuestions)
{
    const auto defaults = RestaurantProfile::defaults();
    // Both ends of a range belong to it, to the minute, and the 120-minute tolerance of the keys
    // plays no part here.
    EXPECT_TRUE(isWithinAnyOpeningRange(defaults, at(tuesday, 14, 0)));
    EXPECT_FALSE(isWithinAnyOpeningRange(defaults, at(tuesday, 14, 1)));
    EXPECT_TRUE(isWithinAnyOpeningRange(defaults, at(tuesday, 19, 0)));
    EXPECT_FALSE(isWithinAnyOpeningRange(defaults, at(monday, 12, 30)));

    EXPECT_EQ(openingSummaryForDay(defaults, tuesday), QStringLiteral("12:00–14:00 • 19:00–21:30"));
    EXPECT_EQ(openingSummaryForDay(defaults, monday), QStringLiteral("Fermé"));
    // The summary prints the stored text without parsing it, so an unreadable end shows as typed.
    EXPECT_EQ(openingSummaryForDay(withWednesday({.lunchEnd = "x", .clearDinner = true}), wednesday), "12:00–x");
    EXPECT_EQ(openingSummaryForDay(withWednesday({.clearLunch = true, .clearDinner = true}), wednesday), "Ouvert");
    EXPECT_TRUE(isClosedDay(defaults, monday));
    EXPECT_EQ(calendarServiceKey(QDate(987, 3, 4)), "0987-03-04-service");
}

TEST(ServiceSchedule, MissingWeekdayUsesTheDefaultDay)
{
    auto week = RestaurantProfile::defaultOpeningHours();
    // With Wednesday gone, index 2 holds Thursday: the day must be found by its number, since a
    // lookup by position would return the wrong entry.
    week.removeAt(2);
    week[0] = week[0].copyWith({.isOpen = true, .lunchStart = "12:00", .lunchEnd = "14:00"});
    const auto profile = RestaurantProfile::defaults().copyWith({.openingHours = week});
    EXPECT_EQ(openingHoursForDay(profile, wednesday), RestaurantProfile::defaultOpeningHours().at(2));
    EXPECT_EQ(serviceKeyForDateTime(profile, at(monday, 13, 0)), "2026-12-14-midi");
}
