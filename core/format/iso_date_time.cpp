#include "iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace core {

QString toLocalIsoText(const QDateTime &localDateTime, int extraMicros)
{
    const QDateTime local = localDateTime.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (extraMicros > 0 && extraMicros < 1000)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int msec = 0;
    if (m.hasCaptured(7))
        msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        QString digits = zone.mid(1).remove(QLatin1Char(':'));
        offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offsetSeconds = -offsetSeconds;
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
}

std::optional<QDateTime> readLenientDateTime(const docdb::Value &value)
{
    if (value.isTimestamp())
        return value.toTimestamp().toLocalDateTime();
    if (value.isString())
        return parseIsoDateTime(value.toString());
    return std::nullopt;
}

std::optional<QDateTime> readIsoTextDateTime(const docdb::Value &value)
{
    if (value.isString())
        return parseIsoDateTime(value.toString());
    return std::nullopt;
}

} // namespace core
