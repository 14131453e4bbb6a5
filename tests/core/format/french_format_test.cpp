/*
 * Pins down how dates, times and amounts are shown in French and how typed text is read back. The
 * tests run tables of literal inputs and outputs, and failures of the parsing tables print the
 * input text. The two parsers treat bad input differently: the time parser returns the fallback
 * its caller passes in, while the decimal parser returns an empty optional.
 */
#include "core/format/french_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace core;

TEST(FrenchDates, UseFrenchNamesAndFixedPatterns)
{
    const QDate saturday(2026, 3, 14);
    EXPECT_EQ(formatWeekdayDayMonth(saturday), "samedi 14 mars");
    EXPECT_EQ(formatWeekdayDayMonth(QDate(2026, 8, 3)), "lundi 3 août");
    EXPECT_EQ(formatDayMonthYear(QDate(2026, 1, 5)), "05/01/2026");
    EXPECT_EQ(formatIsoDay(QDate(2026, 1, 5)), "2026-01-05");
}

TEST(TimeOfDay, FormatsTwoDigitHoursAndMinutes)
{
    EXPECT_EQ(formatTimeOfDay(QTime(0, 0)), "00:00");
    EXPECT_EQ(formatTimeOfDay(QTime(9, 5)), "09:05");
    EXPECT_EQ(formatTimeOfDay(QTime(23, 59, 59)), "23:59");
}

TEST(TimeOfDay, ParsesOrGivesTheFallback)
{
    // 12:34 equals none of the times that parse below, so a returned fallback cannot pass for a
    // successful read.
    const QTime fallback(12, 34);
    struct Case {
        const char *text;
        QTime expected;
    };
    // One-digit fields, inner spaces and a plus sign are accepted. A third field, an hour of 24 or
    // a minute of 60 gives the fallback instead of being cut or wrapped.
    const Case cases[] = {
        {"7:5", QTime(7, 5)},         {"07:30", QTime(7, 30)},  {" 7 : 30 ", QTime(7, 30)}, {"+7:30", QTime(7, 30)},
        {"23:59", QTime(23, 59)},     {"", fallback},           {"7", fallback},           {"7:", fallback},
        {":30", fallback},            {"07:30:00", fallback},   {"24:00", fallback},       {"12:60", fallback},
        {"-1:00", fallback},          {"ab:cd", fallback},      {"7h30", fallback},        {"7.5:30", fallback},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseTimeOfDay(QString::fromUtf8(c.text), fallback), c.expected) << c.text;
}

TEST(Money, TwoDecimalsWithAPoint)
{
    struct Case {
        double amount;
        const char *plain;
    };
    // An amount that rounds to zero loses its minus sign, so -0.001 gives 0.00 while -3.456 keeps
    // it as -3.46.
    const Case cases[] = {
        {2.0, "2.00"}, {12.5, "12.50"}, {0.0, "0.00"}, {-3.456, "-3.46"}, {-0.001, "0.00"}, {-0.0, "0.00"}, {1234.5, "1234.50"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatAmount(c.amount), c.plain) << c.amount;
        EXPECT_EQ(formatEuro(c.amount), QString::fromUtf8(c.plain) + " EUR");
        EXPECT_EQ(formatEuroSign(c.amount), QString::fromUtf8(c.plain) + " €");
    }
    EXPECT_EQ(formatFixed(0.5, 4), "0.5000");
    EXPECT_EQ(formatFixed(-0.00001, 4), "0.0000");
}

TEST(DecimalInput, AcceptsPlainFiniteDecimalsOnly)
{
    struct Case {
        const char *text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"12,50", 12.5},   {"12.50", 12.5},  {"  2,00 ", 2.0},   {"5", 5.0},        {",5", 0.5},
        {"5.", 5.0},       {"-1,5", -1.5},   {"+3", 3.0},        {"0", 0.0},        {"", std::nullopt},
        {"   ", std::nullopt}, {"NaN", std::nullopt},  {"nan", std::nullopt},  {"Infinity", std::nullopt},
        {"inf", std::nullopt}, {"-inf", std::nullopt}, {"0x1A", std::nullopt}, {"1e3", std::nullopt},
        {"1E-2", std::nullopt}, {"1,2,3", std::nullopt}, {"1 000,50", std::nullopt}, {"12€", std::nullopt},
        {"abc", std::nullopt}, {".", std::nullopt},    {"-", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseDecimalInput(QString::fromUtf8(c.text)), c.expected) << c.text;

    // Beyond the range of a double: not a number a user meant.
    EXPECT_FALSE(parseDecimalInput(QString(400, QLatin1Char('9'))).has_value());
}
