#include "print_time.h"

#include <QRegularExpression>

namespace printing {

namespace {

qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

int microsBeyondMillis(Instant instant)
{
    return int(instant.micros - floorDiv(instant.micros, kMicrosPerMilli) * kMicrosPerMilli);
}

QString withMicros(QString text, Instant instant)
{
    const int extra = microsBeyondMillis(instant);
    if (extra != 0)
        text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace

QDateTime toLocalDateTime(Instant instant)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(instant.micros, kMicrosPerMilli), Qt::LocalTime);
}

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
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const qint64 fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toLongLong();
    const QString zone = m.captured(8);
    QDateTime dateTime;
    if (zone.isEmpty()) {
        dateTime = QDateTime(date, time, Qt::LocalTime);
    } else {
        int offsetSeconds = 0;
        if (zone != QLatin1String("Z")) {
            const QString digits = zone.mid(1).remove(QLatin1Char(':'));
            offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
            if (zone.startsWith(QLatin1Char('-')))
                offsetSeconds = -offsetSeconds;
        }
        dateTime = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    }
    if (!dateTime.isValid())
        return std::nullopt;
    return Instant{dateTime.toMSecsSinceEpoch() * kMicrosPerMilli + fraction};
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
