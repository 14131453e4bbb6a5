/*
 * Checks the two jobs of the time entry as plain calls, with no container or event loop: reading a
 * time typed by hand and moving an hour or minute by one step. Both are const and are tried on a
 * single shared object, so the rows do not depend on each other.
 */
#include "features/reservations/presentation/time_of_day_entry.h"

#include <gtest/gtest.h>

using reservations::TimeOfDayEntry;

namespace {

TEST(TimeOfDayEntryTest, ReadsATypedTimeOrSaysWhyNot)
{
    // The hour may have one digit, but minutes need two, so "20:5" is refused. "20h" may leave
    // them out and means 20:00, whereas "2015" has no separator and is refused. Blank input gets
    // the instruction alone, without quoting what was typed.
    const struct {
        const char *typed;
        int hour; // -1: refused with `error`
        int minute;
        const char *error;
    } cases[] = {
        {"20:15", 20, 15, ""},
        {" 7:05 ", 7, 5, ""},
        {"20h15", 20, 15, ""},
        {"20h", 20, 0, ""},
        {"00:00", 0, 0, ""},
        {"23:59", 23, 59, ""},
        {"24:00", -1, 0, "Heure invalide \"24:00\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"20:60", -1, 0, "Heure invalide \"20:60\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"20:5", -1, 0, "Heure invalide \"20:5\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"2015", -1, 0, "Heure invalide \"2015\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"-1:30", -1, 0, "Heure invalide \"-1:30\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"midi", -1, 0, "Heure invalide \"midi\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"  ", -1, 0, "Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
    };
    const TimeOfDayEntry entry;
    for (const auto &c : cases) {
        const QVariantMap read = entry.read(QString::fromUtf8(c.typed));
        // Hour and minute are compared only for accepted input, and the error text only for
        // refused input.
        EXPECT_EQ(read.value("valid").toBool(), c.hour >= 0) << c.typed;
        if (c.hour >= 0) {
            EXPECT_EQ(read.value("hour").toInt(), c.hour) << c.typed;
            EXPECT_EQ(read.value("minute").toInt(), c.minute) << c.typed;
        } else {
            EXPECT_EQ(read.value("error").toString(), QString::fromUtf8(c.error)) << c.typed;
        }
    }
}

TEST(TimeOfDayEntryTest, AStepLandsOnTheNextMultipleAndWrapsAround)
{
    // Steps go to the next multiple, not by a fixed amount: from 17 with step 5, up gives 20 and
    // down gives 15. Reaching `count` wraps to zero, so 58 goes up to 60 and becomes 0, while 0
    // goes down to 55.
    const struct {
        int value, direction, step, count, next;
    } cases[] = {
        {30, 1, 5, 60, 35}, {30, -1, 5, 60, 25}, {17, 1, 5, 60, 20}, {17, -1, 5, 60, 15},
        {55, 1, 5, 60, 0},  {0, -1, 5, 60, 55},  {58, 1, 5, 60, 0},  {2, -1, 5, 60, 0},
        {23, 1, 1, 24, 0},  {0, -1, 1, 24, 23},  {19, 1, 1, 24, 20},
    };
    const TimeOfDayEntry entry;
    for (const auto &c : cases)
        EXPECT_EQ(entry.stepped(c.value, c.direction, c.step, c.count), c.next)
            << c.value << " by " << c.direction << " x " << c.step;
}

} // namespace
