/*
 * Converts instants, counted in microseconds since 1970 UTC, to and from ISO text, QDateTime and
 * stored values. Writing lets QDateTime format down to the millisecond and appends the remaining
 * microsecond digits as text. Reading splits the text into fields, counts wall-clock seconds from
 * them, then subtracts either the offset given in the text or the local zone's offset, which a
 * per-thread cache supplies hour by hour.
 */
#include "print_time.h"

#include "core/format/iso_date_time.h"

#include <QHash>

#include <cstdlib>
#include <limits>

namespace printing {

namespace {

// C++ division rounds toward zero; this rounds down, so an instant before 1970 falls into the
// millisecond that contains it: -1 by 1000 has quotient 0, a remainder and differing signs, which
// gives -1.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The floor keeps the result in 0..999 for negative instants too: -1 gives -1 - (-1 * 1000) = 999.
int microsBeyondMillis(Instant instant)
{
    return int(instant.micros - floorDiv(instant.micros, kMicrosPerMilli) * kMicrosPerMilli);
}

QString withMicros(QString text, Instant instant)
{
    const int extra = microsBeyondMillis(instant);
    // The text ends in three millisecond digits, so the extra is padded to three as well: 7 after
    // ".123" gives ".123007".
    if (extra != 0)
        text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return text;
}

constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

// The local zone's offset over one wall-clock hour, looked up once per hour: each lookup costs
// a call into the C library's time-zone code. An hour is kept only when the offset is the same
// from the hour before to the hour after (no change of the clocks near it, so every wall time
// of the hour names one instant); near a change each time is converted on its own.
class LocalOffsets {
public:
    std::optional<qint64> epochSeconds(const QDate &date, const QTime &time, qint64 wallSeconds)
    {
        // Must come before the lookup, since a changed zone empties the cache.
        followZoneSetting();
        // Rounds down before 1970 too: second -1 gives -3600 / 3600 = -1, where plain division
        // would mix it into hour 0.
        const qint64 hourKey = wallSeconds >= 0 ? wallSeconds / 3600 : (wallSeconds - 3599) / 3600;
        int offset = kUnknown;
        if (const auto found = m_offsets.constFind(hourKey); found != m_offsets.constEnd()) {
            offset = *found;
        } else {
            // Emptying the whole cache at the limit bounds its memory; the hours still in use are
            // simply looked up again.
            if (m_offsets.size() >= kMaxHours)
                m_offsets.clear();
            // An unsteady hour is stored as well, so the probe is not repeated for it, though each
            // time in it is still converted singly.
            offset = steadyOffset(date, time.hour());
            m_offsets.insert(hourKey, offset);
        }
        // Wall time is UTC plus the offset, so 19:30 at offset 7200 becomes 17:30 UTC.
        if (offset != kUnsteady)
            return wallSeconds - offset;
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return local.toSecsSinceEpoch();
    }

private:
    static constexpr qsizetype kMaxHours = 8192;
    static constexpr int kUnsteady = std::numeric_limits<int>::min();
    static constexpr int kUnknown = std::numeric_limits<int>::max();

    static int steadyOffset(const QDate &date, int hour)
    {
        // For hour 14 the four probes are 13:00, 14:00, 14:59:59 and 15:59:59; one differing
        // offset among them makes the hour unsteady.
        const QDateTime start(date, QTime(hour, 0), Qt::LocalTime);
        const QDateTime before = start.addSecs(-3600);
        const QDateTime end(date, QTime(hour, 59, 59), Qt::LocalTime);
        const QDateTime after = end.addSecs(3600);
        if (!start.isValid() || !end.isValid() || !before.isValid() || !after.isValid())
            return kUnsteady;
        const int offset = start.offsetFromUtc();
        if (before.offsetFromUtc() != offset || end.offsetFromUtc() != offset || after.offsetFromUtc() != offset)
            return kUnsteady;
        // The wall times of the hour and its neighbours read back as themselves.
        if (before.time().hour() != (hour + 23) % 24 || after.time().hour() != (hour + 1) % 24)
            return kUnsteady;
        return offset;
    }

    // A zone set anew (TZ changed) forgets what was looked up under the old one.
    void followZoneSetting()
    {
        const char *zone = std::getenv("TZ");
        const QByteArray current = zone ? QByteArray(zone) : QByteArray();
        // An unset TZ and one set to an empty text both give an empty array, so m_zoneSet tells
        // them apart.
        if (zone == nullptr ? m_zoneSet : (!m_zoneSet || current != m_zone)) {
            m_offsets.clear();
            m_zone = current;
            m_zoneSet = zone != nullptr;
        }
    }

    // Wall-clock hours since 1970-01-01 00:00 to seconds east of UTC, or kUnsteady.
    QHash<qint64, int> m_offsets;
    QByteArray m_zone;
    bool m_zoneSet = false;
};

std::optional<qint64> localWallToEpochSeconds(const QDate &date, const QTime &time, qint64 wallSeconds)
{
    // One cache per thread, so the lookups need no lock.
    thread_local LocalOffsets offsets;
    return offsets.epochSeconds(date, time, wallSeconds);
}

} // namespace

QDateTime toLocalDateTime(Instant instant)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(instant.micros, kMicrosPerMilli), Qt::LocalTime);
}

// The result is a whole number of milliseconds, so an instant passed through toLocalDateTime and
// back loses its last three digits.
Instant instantFromDateTime(const QDateTime &dateTime)
{
    return Instant{dateTime.toMSecsSinceEpoch() * kMicrosPerMilli};
}

QString toLocalIsoText(Instant instant)
{
    return withMicros(toLocalDateTime(instant).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), instant);
}

QString toUtcIsoText(Instant instant)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(floorDiv(instant.micros, kMicrosPerMilli), Qt::UTC);
    return withMicros(utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), instant) + QLatin1Char('Z');
}

std::optional<Instant> parseIsoInstant(const QString &text)
{
    const std::optional<core::IsoDateTimeFields> f = core::readIsoDateTimeFields(QStringView(text).trimmed());
    if (!f)
        return std::nullopt;
    const QDate date(f->year, f->month, f->day);
    // Fields that fit the pattern can still name no real time: 30 February, hour 24 or second 60
    // gives no instant.
    if (!date.isValid() || !QTime::isValid(f->hour, f->minute, f->second))
        return std::nullopt;
    // Seconds as if the wall clock showed UTC: 1970-01-02 01:00:00 gives 1 * 86400 + 3600 = 90000.
    const qint64 wallSeconds =
        (date.toJulianDay() - kEpochJulianDay) * 86400 + f->hour * 3600 + f->minute * 60 + f->second;
    // A text with its own offset does not depend on the local zone: 12:00 with offset 7200 is
    // 10:00 UTC.
    if (f->offsetSeconds)
        return Instant{(wallSeconds - *f->offsetSeconds) * kMicrosPerSecond + f->micros};
    const std::optional<qint64> epochSeconds =
        localWallToEpochSeconds(date, QTime(f->hour, f->minute, f->second), wallSeconds);
    if (!epochSeconds)
        return std::nullopt;
    return Instant{*epochSeconds * kMicrosPerSecond + f->micros};
}

std::optional<Instant> readInstant(const docdb::Value &value)
{
    if (value.isTimestamp())
        return value.toTimestamp();
    if (value.isString() && !value.toString().trimmed().isEmpty())
        return parseIsoInstant(value.toString());
    return std::nullopt;
}

QString hourMinuteText(Instant instant)
{
    return toLocalDateTime(instant).toString(QStringLiteral("HH:mm"));
}

docdb::Value isoValue(const std::optional<Instant> &instant)
{
    return instant ? docdb::Value(toLocalIsoText(*instant)) : docdb::Value();
}

} // namespace printing
