/*
 * Checks printing::parseIsoInstant against readByPattern, a second reader that takes the text
 * apart with a regular expression and leaves the calendar and zone arithmetic to QDateTime. Texts
 * without a zone are read in the process's own zone, so a ZoneSetting has to be alive before such
 * a text is read by either side. The first test runs a fixed list of good and bad forms. The
 * second walks through the clock changes of several zones, then switches zone between two reads of
 * the same text.
 */
#include "features/printing/domain/print_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using printing::Instant;

namespace {

// How dates were read before the scanner: a pattern and a local QDateTime per text.
std::optional<Instant> readByPattern(const QString &text)
{
    // Captures 1 to 3 hold the date, 4 to 6 the time, 7 the fraction and 8 the zone. The zone sits
    // outside the optional time group, so "2024-05-01Z" matches, while "2024-05-01T19" does not
    // because an hour needs its minutes. Here \d takes ASCII digits only, which rules out the
    // Arabic-Indic ones in the test list.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A group that took no part captures an empty text, and toInt() makes that 0, so a date alone
    // reads as midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Cuts or pads the digits to six so that they count microseconds: "5" becomes 500000,
    // "123456789" becomes 123456, and no fraction gives 0.
    const qint64 fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toLongLong();
    const QString zone = m.captured(8);
    QDateTime dateTime;
    if (zone.isEmpty()) {
        dateTime = QDateTime(date, time, Qt::LocalTime);
    } else {
        int offsetSeconds = 0;
        if (zone != QLatin1String("Z")) {
            const QString digits = zone.mid(1).remove(QLatin1Char(':'));
            // Hours and minutes become seconds once the colon is gone: "+05:30" gives "0530", then
            // (5 * 60 + 30) * 60 = 19800.
            offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
            if (zone.startsWith(QLatin1Char('-')))
                offsetSeconds = -offsetSeconds;
        }
        dateTime = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    }
    if (!dateTime.isValid())
        return std::nullopt;
    // QDateTime stops at milliseconds, so it was built from whole seconds and the fraction is
    // added here in microseconds.
    return Instant{dateTime.toMSecsSinceEpoch() * 1000 + fraction};
}

// The wall time of a local text, counted as if it were UTC.
qint64 wallSeconds(const QString &text)
{
    // Takes the date from the first ten characters and the time from the eight after the
    // separator, so a fraction such as ".250" is dropped. Subtracting a zone's offset from the
    // result gives the true UTC seconds.
    return QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime::fromString(text.mid(11, 8), Qt::ISODate), Qt::UTC)
        .toSecsSinceEpoch();
}

// Sets the process's zone for the test's span.
class ZoneSetting {
public:
    // Both members are filled before the body overwrites TZ. m_had is kept apart because qgetenv
    // returns an empty array for an unset variable as well as for an empty one.
    explicit ZoneSetting(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it last loaded; tzset makes it read TZ again.
        tzset();
    }
    // Puts TZ back as it was, removing it if it was not set, since an empty TZ does not mean the
    // same as none. The second tzset is needed for the C library to follow.
    ~ZoneSetting()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_previous;
};

} // namespace

TEST(PrintTime, ReadsEveryFormTheStoredDatesTake)
{
    // Pins the zone for the texts that name none, so the result does not depend on the machine.
    const ZoneSetting paris("Europe/Paris");
    const QStringList texts{
        QStringLiteral("2024-05-01T19:30:00.000"),
        QStringLiteral("2024-05-01T19:30:00.000123"),
        QStringLiteral("  2024-05-01 19:30:00,5  "),
        QStringLiteral("2024-05-01T19:30"),
        QStringLiteral("2024-05-01"),
        QStringLiteral("2024-05-01Z"),
        QStringLiteral("2024-05-01T19:30:00.123456789Z"),
        QStringLiteral("2024-05-01T19:30:00.1234567891Z"),
        QStringLiteral("2024-05-01T19:30:00+05:30"),
        QStringLiteral("2024-05-01T19:30:00-0330"),
        QStringLiteral("2024-05-01T19:30:00+99:99"),
        QStringLiteral("2024-02-30T10:00:00"),
        QStringLiteral("2024-05-01T24:00:00"),
        QStringLiteral("2024-05-01T19:60"),
        QStringLiteral("2024-05-01T19:30:61"),
        QStringLiteral("0000-01-01"),
        QStringLiteral("9999-12-31T23:59:59.999999"),
        QStringLiteral("2024-5-01"),
        QStringLiteral("2024-05-01T"),
        QStringLiteral("2024-05-01T19"),
        QStringLiteral("2024-05-01T19:30:00."),
        QStringLiteral("2024-05-01T19:30:00+05"),
        QStringLiteral("2024-05-01 Z"),
        QStringLiteral("2024-05-01T19:30:00Zx"),
        QStringLiteral("2024-05-01T19:30:00\u0663"),
        QStringLiteral("\u0662\u0660\u0662\u0664-05-01"),
        QStringLiteral("not a date"),
        QString(),
    };
    // The optionals are compared whole: a text must either give the same microsecond on both sides
    // or be refused by both.
    for (const QString &text : texts)
        EXPECT_EQ(printing::parseIsoInstant(text), readByPattern(text)) << qPrintable(text);
    // Checked without the pattern as well: the last three digits of ".000123" must survive, so 123
    // is added to the whole second's microseconds.
    EXPECT_EQ(printing::parseIsoInstant(QStringLiteral("2024-05-01T19:30:00.000123")),
              Instant{QDateTime(QDate(2024, 5, 1), QTime(19, 30), Qt::LocalTime).toMSecsSinceEpoch() * 1000 + 123});
}

// Local texts on either side of the clocks' changes, in zones that move by an hour, by half an
// hour, or never, read as the local QDateTime reads them; and a zone set anew is followed.
TEST(PrintTime, ReadsLocalTimesAsTheZoneHasThemAcrossItsChanges)
{
    for (const QByteArray zone : {"Europe/Paris", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", "UTC"}) {
        const ZoneSetting setting(zone);
        // The setting decides how local texts are read, while these rules tell where the changes
        // lie, so both must come from the same zone name.
        const QTimeZone rules(zone);
        ASSERT_TRUE(rules.isValid()) << zone.constData();
        struct Change {
            QDateTime atUtc;
            int offsetBefore;
            int offsetAfter;
        };
        QList<Change> changes;
        // A transition carries only the offset that holds from it onwards, so the earlier one is
        // asked for one second before. For Paris at the end of March 2024 that gives 3600 before
        // and 7200 after.
        for (const auto &transition : rules.transitions(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
                                                        QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)))
            changes.append({transition.atUtc, rules.offsetFromUtc(transition.atUtc.addSecs(-1)), transition.offsetFromUtc});
        // A zone without changes: one ordinary day.
        if (changes.isEmpty())
            changes.append({QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC), 0, 0});
        for (const Change &change : std::as_const(changes)) {
            // Wall times the clocks show twice (set back) name either instant; which one the C
            // library picks depends on its earlier calls, for the pattern's reading as well.
            const qint64 changeSecs = change.atUtc.toSecsSinceEpoch();
            // True for the wall times shown twice. In Paris on 27 October 2024 the change comes at
            // 01:00 UTC, from 7200 to 3600, so the range runs from 02:00 up to but not including
            // 03:00. When the clocks go forward, or the offsets are equal, the range is empty.
            const auto twice = [&](qint64 wall) {
                return wall >= changeSecs + change.offsetAfter && wall < changeSecs + change.offsetBefore;
            };
            // Every 7 min 30 s of wall time from 4 hours before to 4 hours after, both orders.
            const QDateTime wallStart = change.atUtc.toTimeZone(rules).addSecs(-4 * 3600);
            QStringList texts;
            // 64 steps of 450 seconds make the 8 hours. addSecs moves through elapsed time, so the
            // wall time jumps with the clocks: an hour set back yields 02:00 to 02:52:30 twice.
            for (int step = 0; step <= 8 * 8; ++step) {
                const QDateTime wall = wallStart.addSecs(step * 450);
                texts.append(QDateTime(wall.date(), wall.time(), Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                             + QStringLiteral(".250"));
            }
            const auto check = [&](const QString &text) {
                const std::optional<Instant> read = printing::parseIsoInstant(text);
                const qint64 wall = wallSeconds(text);
                if (!twice(wall)) {
                    EXPECT_EQ(read, readByPattern(text)) << zone.constData() << " " << qPrintable(text);
                    return;
                }
                // The two instants the wall time can name, one for each offset, in microseconds;
                // the 250000 is the ".250" that wallSeconds leaves out.
                const QList<std::optional<Instant>> either{Instant{(wall - change.offsetBefore) * 1000000 + 250000},
                                                           Instant{(wall - change.offsetAfter) * 1000000 + 250000}};
                EXPECT_TRUE(either.contains(read)) << zone.constData() << " " << qPrintable(text);
            };
            for (const QString &text : std::as_const(texts))
                check(text);
            // Going backwards reaches the change from its later side, so a reading that leaned on
            // the text before it would show up.
            for (auto it = texts.crbegin(); it != texts.crend(); ++it)
                check(*it);
        }
    }
    // Read under one zone, then another: the second reads as that zone has it.
    const QString text = QStringLiteral("2024-07-01T12:00:00.000");
    std::optional<Instant> inParis;
    {
        // The inner block ends this setting, and restores TZ, before the New York one is made.
        const ZoneSetting paris("Europe/Paris");
        inParis = printing::parseIsoInstant(text);
    }
    const ZoneSetting newYork("America/New_York");
    ASSERT_TRUE(inParis.has_value());
    // Noon on 1 July is 10:00 UTC in Paris and 16:00 UTC in New York, so the second instant is six
    // hours later.
    EXPECT_EQ(printing::parseIsoInstant(text)->micros - inParis->micros, 6 * printing::kMicrosPerHour);
}
