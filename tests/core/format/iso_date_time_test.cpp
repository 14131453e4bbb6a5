/*
 * Holds parseIsoDateTime to the results of a regular-expression reader, and toLocalIsoText to the
 * text that Qt's own formatting gives. An input goes through both readers, and describe turns the
 * two results into strings that must match. The shared table kParseCases runs twice, once in the
 * zone of the machine and once under Europe/Paris, which a fixture sets through the process-wide
 * TZ variable and then undoes. Other tests compare against literal values, so that the two readers
 * cannot agree on a wrong answer there, and read written text back.
 */
#include "core/format/iso_date_time.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace core;

namespace {

// The regular-expression reader the hand-written one replaced: every input must give what it gave.
std::optional<QDateTime> referenceParse(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 the zone. Seconds are
    // optional within the time, and a fraction needs seconds. The zone stands outside the time
    // group, so a bare date may carry one, as in 2026-03-14Z. Without the Unicode option, \d
    // matches ASCII digits only.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the number of digits, so 2026-02-30 gets this far and is refused by
    // the calendar check.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // The fraction is cut to three digits, not rounded, and short ones are padded on the right: .1
    // gives 100 ms, .12 gives 120 ms and .999999999 gives 999 ms.
    int msec = 0;
    if (m.hasCaptured(7))
        msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // Groups that took no part in the match are empty and convert to 0, so a bare date means
    // midnight. Hour 24 and second 60 match the pattern but make an invalid QTime.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        // Dropping the sign and the colon brings both spellings to four digits. For -05:30 they
        // are 0530, so (5 * 60 + 30) * 60 = 19800 seconds, negated below to -19800.
        QString digits = zone.mid(1).remove(QLatin1Char(':'));
        offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offsetSeconds = -offsetSeconds;
    }
    // The offset only fixes the instant. The result is converted to local time, so it has the same
    // time spec as text without a zone.
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
}

// Everything a caller can observe of a result, so that two results compare field by field.
QString describe(const std::optional<QDateTime> &parsed)
{
    if (!parsed)
        return QStringLiteral("refused");
    const QDateTime &d = *parsed;
    // QDateTime's == compares instants, so it would miss a difference in time spec or in the
    // displayed fields. Writing both out along with the epoch value makes such a difference fail
    // the test.
    return QStringLiteral("valid=%1 spec=%2 %3 %4 offset=%5 epoch=%6")
        .arg(d.isValid())
        .arg(int(d.timeSpec()))
        .arg(d.date().toString(Qt::ISODate), d.time().toString(Qt::ISODateWithMs))
        .arg(d.offsetFromUtc())
        .arg(d.toMSecsSinceEpoch());
}

// The group headings say what to expect, but no expected result is stored: the reference reader
// decides each case. A new input can therefore be added as a bare string.
const char *const kParseCases[] = {
    // accepted forms
    "2026-03-14", "2026-03-14T19:05", "2026-03-14 19:05", "2026-03-14T19:05:33", "2026-03-14T19:05:33.1",
    "2026-03-14T19:05:33.12", "2026-03-14T19:05:33.120", "2026-03-14T19:05:33,120", "2026-03-14T19:05:33.120045",
    "2026-03-14T19:05:33.123456789", "2026-03-14T19:05:33.999999999", "2026-03-14T19:05:33.000000001",
    "  2026-03-14T19:05:33.120\n", "\t2026-03-14 ", "2026-03-14T00:00:00", "2026-03-14T23:59:59.999",
    "2024-02-29", "2000-02-29T12:00", "0001-01-01", "9999-12-31T23:59:59.999",
    // zones and offsets
    "2026-03-14T18:05:33Z", "2026-03-14Z", "2026-03-14T19:05Z", "2026-03-14T19:05:33.120045Z",
    "2026-03-14T19:05:33+01:00", "2026-03-14T19:05:33+0100", "2026-03-14T19:05:33-05:30", "2026-03-14T19:05:33-0930",
    "2026-03-14T19:05:33+00:00", "2026-03-14T19:05:33-00:00", "2026-03-14T19:05:33+14:00", "2026-03-14T19:05:33-12:00",
    "2026-03-14+01:00", "2026-03-14T19:05:33.5+02:00", "2026-12-31T23:30:00-02:00", "2026-03-14T19:05:33+23:59",
    "2026-03-14T19:05:33+99:99",
    // refused: invalid dates and times
    "2026-02-30T10:00:00", "2025-02-29", "1900-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "0000-01-01",
    "2026-03-14T24:00", "2026-03-14T24:00:00", "2026-03-14T23:60", "2026-03-14T23:59:60", "2026-03-14T25:00",
    // refused: shape
    "", "   ", "now", "14/03/2026", "2026-3-14", "26-03-14", "20260314", "2026-03-14T", "2026-03-14T19",
    "2026-03-14T19:5", "2026-03-14T19:05:3", "2026-03-14T19:05:", "2026-03-14T19:05:33.", "2026-03-14T19:05.120",
    "2026-03-14T19:05:33.1234567890", "2026-03-14t19:05:33", "2026-03-14T19:05:33z", "2026-03-14T19:05:33 Z",
    "2026-03-14T19:05:33+1", "2026-03-14T19:05:33+01", "2026-03-14T19:05:33+01:0", "2026-03-14T19:05:33+010",
    "2026-03-14T19:05:33+01:000", "2026-03-14T19:05:33+01::00", "2026-03-14T19:05:33+01:", "2026-03-14T19:05:33Zx", "2026-03-14T19:05:33.120abc", "2026-03-14abc",
    "2026-03-14TT19:05", "2026-03-14  19:05", "2026-03-14T19:05:33 +01:00", "-2026-03-14", "+2026-03-14",
    "12026-03-14", "2026-03-14T19:05:33Z\nx", "2026/03/14",
};

QString unicodeCase(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(IsoParsing, GivesWhatTheRegularExpressionReaderGave)
{
    for (const char *text : kParseCases)
        EXPECT_EQ(describe(parseIsoDateTime(QString::fromUtf8(text))), describe(referenceParse(QString::fromUtf8(text))))
            << '"' << text << '"';
    // Digits of other scripts and wide forms are not ASCII digits; a non-breaking space trims.
    const QString unicodeCases[] = {unicodeCase(u"\u0662\u0660\u0662\u0666-03-14"), unicodeCase(u"２０２６-03-14"),
                                    unicodeCase(u"2026-03-14T19:05:33\uFF0B01:00"), unicodeCase(u"\u00A02026-03-14\u2003")};
    // The first three cases must be refused, the third because its plus sign is the full-width
    // one. The fourth is accepted, since trimmed() also strips the non-breaking space and the em
    // space around the date.
    for (const QString &text : unicodeCases)
        EXPECT_EQ(describe(parseIsoDateTime(text)), describe(referenceParse(text))) << text.toStdString();
}

TEST(IsoParsing, ReadsTheFieldsOfEachForm)
{
    struct Case { const char *text; QDateTime expected; };
    // Digits past the millisecond are dropped, so .120999999 stays at 120 ms, and ,5 means 500 ms.
    // Offsets are subtracted to reach UTC: 19:05:33+0100 is 18:05:33, and 13:35:33-05:30 is
    // 19:05:33.
    const Case cases[] = {
        {"2026-03-14T19:05:33.120", QDateTime(QDate(2026, 3, 14), QTime(19, 5, 33, 120))},
        {"2026-03-14T19:05:33.120999999", QDateTime(QDate(2026, 3, 14), QTime(19, 5, 33, 120))},
        {"2026-03-14T19:05:33,5", QDateTime(QDate(2026, 3, 14), QTime(19, 5, 33, 500))},
        {"2024-02-29", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"2026-03-14T18:05:33Z", QDateTime(QDate(2026, 3, 14), QTime(18, 5, 33), Qt::UTC)},
        {"2026-03-14T19:05:33+0100", QDateTime(QDate(2026, 3, 14), QTime(18, 5, 33), Qt::UTC)},
        {"2026-03-14T13:35:33-05:30", QDateTime(QDate(2026, 3, 14), QTime(19, 5, 33), Qt::UTC)},
    };
    for (const auto &c : cases) {
        const auto parsed = parseIsoDateTime(QString::fromUtf8(c.text));
        // The assertion stops the test here, because the next lines dereference the optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        // Needs its own check, as the comparison above holds for equal instants whatever their
        // time spec. Inputs with Z or an offset must come back as local time too.
        EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime) << c.text;
    }
}

// A zone with summer time, set for the test only: offsets and the hour skipped in spring
// must convert as they did before.
class IsoParsingInParis : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *previous = std::getenv("TZ");
        // Kept apart from the value so that TearDown can tell an unset TZ from one set to an empty
        // string.
        m_hadZone = previous != nullptr;
        // The bytes are copied before qputenv runs, because the pointer from getenv may no longer
        // be valid once the variable changes.
        m_previousZone = m_hadZone ? QByteArray(previous) : QByteArray();
        qputenv("TZ", "Europe/Paris");
        // Makes the C library read TZ again; the variable alone does not promise that the new zone
        // is in use.
        tzset();
    }
    void TearDown() override
    {
        // TZ belongs to the whole process, so leaving Paris set would change the zone for tests
        // that run later.
        if (m_hadZone)
            qputenv("TZ", m_previousZone);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    QByteArray m_previousZone;
};

TEST_F(IsoParsingInParis, GivesWhatTheRegularExpressionReaderGave)
{
    // On 29 March 2026 clocks jump from 02:00 to 03:00, so 02:30 does not exist that day. On 25
    // October the hour from 02:00 to 03:00 occurs twice: 00:30Z and 01:30Z both show 02:30, with
    // offsets of two hours and one hour.
    const char *const zoneCases[] = {
        "2026-03-29T01:59:59", "2026-03-29T02:30:00", "2026-03-29T03:00:00", "2026-10-25T02:30:00",
        "2026-03-29T00:30:00Z", "2026-03-29T01:30:00Z", "2026-10-25T00:30:00Z", "2026-10-25T01:30:00+00:00",
        "2026-07-14T12:00:00.250-04:00", "2026-01-01T00:00:00+14:00",
    };
    for (const char *text : zoneCases)
        EXPECT_EQ(describe(parseIsoDateTime(QString::fromUtf8(text))), describe(referenceParse(QString::fromUtf8(text))))
            << text;
    for (const char *text : kParseCases)
        EXPECT_EQ(describe(parseIsoDateTime(QString::fromUtf8(text))), describe(referenceParse(QString::fromUtf8(text))))
            << '"' << text << '"';
    // A literal check that the zone change took effect: Paris is two hours ahead of UTC in July,
    // so 10:00Z reads as 12:00.
    EXPECT_EQ(parseIsoDateTime("2026-07-14T10:00:00Z")->time(), QTime(12, 0));
}

TEST_F(IsoParsingInParis, WritesLocalTimeAsQtFormattingWrites)
{
    // Both sides of the spring and autumn changes, the repeated autumn hour included.
    const qint64 instants[] = {1774745999999, 1774746000000, 1792886400000, 1792889999999, 1792890000000,
                               1792891800000, 1784000000123};
    // The first two instants are one millisecond apart and show as 01:59:59.999 and 03:00:00.000.
    // The next four cover the autumn hour twice: 1792886400000 and 1792890000000 are an hour
    // apart, yet both show 02:00:00.000.
    for (const qint64 msecs : instants) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        EXPECT_EQ(toLocalIsoText(utc), utc.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))) << msecs;
        // The text has no offset, so a time in the repeated hour does not say which pass it means.
        // The test therefore asks only that both readers choose alike, not that the original
        // instant returns.
        EXPECT_EQ(describe(parseIsoDateTime(toLocalIsoText(utc))), describe(referenceParse(toLocalIsoText(utc)))) << msecs;
    }
    EXPECT_EQ(toLocalIsoText(QDateTime::fromMSecsSinceEpoch(1784000000123, Qt::UTC)), "2026-07-14T05:33:20.123");
}

TEST(LocalIsoText, WritesMillisecondsAndOptionalMicroseconds)
{
    const QDateTime t(QDate(2026, 3, 14), QTime(19, 5, 33, 120));
    EXPECT_EQ(toLocalIsoText(t), "2026-03-14T19:05:33.120");
    // The extra microseconds are padded to three digits and follow the milliseconds directly, so
    // 120 ms and 45 become .120045.
    EXPECT_EQ(toLocalIsoText(t, 45), "2026-03-14T19:05:33.120045");
}

TEST(LocalIsoText, WritesWhatQtFormattingWrites)
{
    struct Case { QDateTime at; int extraMicros; };
    const QDate day(2026, 3, 14);
    // Covers the edges of both arguments: years below 1000, above 9999 and before year 1, times in
    // UTC or at a fixed offset, invalid date-times, and microsecond values on either side of the
    // usable range.
    const Case cases[] = {
        {QDateTime(day, QTime(19, 5, 33, 120)), 0},
        {QDateTime(day, QTime(0, 0)), 0},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), 999},
        {QDateTime(day, QTime(9, 8, 7, 6)), 1},
        {QDateTime(day, QTime(9, 8, 7, 6)), 45},
        {QDateTime(day, QTime(9, 8, 7, 6)), 100},
        {QDateTime(day, QTime(9, 8, 7, 6)), 1000},
        {QDateTime(day, QTime(9, 8, 7, 6)), -5},
        {QDateTime(QDate(2024, 2, 29), QTime(12, 30)), 500},
        {QDateTime(QDate(1, 1, 1), QTime(1, 2, 3)), 0},
        {QDateTime(QDate(999, 7, 4), QTime(1, 2, 3)), 7},
        {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), 0},
        {QDateTime(QDate(10000, 1, 1), QTime(0, 0)), 0},
        {QDateTime(QDate(-44, 3, 15), QTime(12, 0)), 0},
        {QDateTime(day, QTime(18, 5, 33, 120), Qt::UTC), 0},
        {QDateTime(day, QTime(18, 5, 33, 120), Qt::OffsetFromUTC, -3 * 3600), 321},
        {QDateTime(), 0},
        {QDateTime(), 45},
    };
    for (const auto &c : cases) {
        QString expected = c.at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        // Only 1 to 999 adds digits; 0, -5 and 1000 leave the text at milliseconds. An invalid
        // date-time formats as an empty string, so its case with 45 expects just 045.
        if (c.extraMicros > 0 && c.extraMicros < 1000)
            expected += QStringLiteral("%1").arg(c.extraMicros, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(toLocalIsoText(c.at, c.extraMicros), expected) << c.at.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(LocalIsoText, ReadsBackToTheSameMillisecond)
{
    const QDateTime t(QDate(2026, 3, 14), QTime(19, 5, 33, 120));
    // The 45 microseconds are written but cut off on reading, which brings back exactly t.
    EXPECT_EQ(parseIsoDateTime(toLocalIsoText(t, 45)), t);
    const QDateTime utc(QDate(2026, 3, 14), QTime(18, 5, 33, 7), Qt::UTC);
    // The value read back is in local time and utc is not; they are equal because the comparison
    // is between instants.
    EXPECT_EQ(parseIsoDateTime(toLocalIsoText(utc)), utc);
}

TEST(DateReaders, CatalogReaderIgnoresStoreTimestamps)
{
    const docdb::Value stamp(docdb::Timestamp{1'700'000'000'000'000});
    // The lenient reader takes a store timestamp and the ISO text reader refuses the same value.
    // Being lenient does not extend to plain numbers, as the last check shows.
    EXPECT_TRUE(readLenientDateTime(stamp).has_value());
    EXPECT_FALSE(readIsoTextDateTime(stamp).has_value());
    EXPECT_FALSE(readLenientDateTime(docdb::Value(12)).has_value());
}
