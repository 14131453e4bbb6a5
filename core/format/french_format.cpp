/*
 * Turns dates, times and amounts into display text, and reads typed times and decimals back. The
 * amount formatters are layered: the euro variants add a suffix to the two-decimal text, which
 * comes from the fixed-decimal formatter, so the sign rule for zero lives in one place. Both
 * parsers match a pattern before converting and report bad input through a fallback or an empty
 * optional.
 */
#include "french_format.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace core {

QLocale frenchLocale()
{
    return QLocale(QLocale::French, QLocale::France);
}

QString formatWeekdayDayMonth(const QDate &date)
{
    return frenchLocale().toString(date, QStringLiteral("dddd d MMMM"));
}

QString formatDayMonthYear(const QDate &date)
{
    return frenchLocale().toString(date, QStringLiteral("dd/MM/yyyy"));
}

QString formatIsoDay(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd"));
}

QString formatTimeOfDay(const QTime &time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QTime parseTimeOfDay(const QString &text, const QTime &fallback)
{
    const QStringList pieces = text.split(QLatin1Char(':'));
    if (pieces.size() != 2)
        return fallback;
    static const QRegularExpression integer(QStringLiteral(R"(^\s*[+-]?[0-9]+\s*$)"));
    if (!integer.match(pieces[0]).hasMatch() || !integer.match(pieces[1]).hasMatch())
        return fallback;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = pieces[0].trimmed().toInt(&hourOk);
    const int minute = pieces[1].trimmed().toInt(&minuteOk);
    // The pattern accepts any count of digits, so a number too big for int is caught by the ok
    // flags. "7:5" gives 07:05, while "24:00" gives the fallback.
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return fallback;
    return QTime(hour, minute);
}

QString formatFixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // -0.001 would read "-0.00"; a sum that is zero must not look negative.
    if (text.startsWith(QLatin1Char('-')) && QStringView(text).mid(1).toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}

QString formatAmount(double amount)
{
    return formatFixed(amount, 2);
}

QString formatEuro(double amount)
{
    return formatAmount(amount) + QStringLiteral(" EUR");
}

QString formatEuroSign(double amount)
{
    return formatAmount(amount) + QStringLiteral(" €");
}

std::optional<double> parseDecimalInput(const QString &text)
{
    QString normalized = text.trimmed();
    // "12,5" becomes "12.5"; "1.234,50" ends up with two points and fails the pattern.
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression plainDecimal(QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)$)"));
    if (!plainDecimal.match(normalized).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(normalized, &ok);
    // A very long run of digits passes the pattern but may exceed what a double holds.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace core
