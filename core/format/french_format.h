#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace core {

QLocale frenchLocale();

// "samedi 14 mars"
QString formatWeekdayDayMonth(const QDate &date);
// "14/03/2026"
QString formatDayMonthYear(const QDate &date);
// "2026-03-14", Western digits whatever the locale.
QString formatIsoDay(const QDate &date);

// Hour and minute on two digits each: "07:05".
QString formatTimeOfDay(const QTime &time);
// "H:M" with white space and a sign tolerated around each number, hour 0-23,
// minute 0-59; anything else gives the fallback.
QTime parseTimeOfDay(const QString &text, const QTime &fallback);

// Fixed decimals with a point; a value that rounds to zero never shows a minus sign.
QString formatFixed(double value, int decimals);
// "12.50"
QString formatAmount(double amount);
// "12.50 EUR"
QString formatEuro(double amount);
// "12.50 €"
QString formatEuroSign(double amount);

// A number typed by a user: trimmed, "," or "." as decimal separator, optional
// sign. Empty text, exponents, hexadecimal, "NaN", "Infinity" and anything
// that is not a finite plain decimal give nothing.
std::optional<double> parseDecimalInput(const QString &text);

} // namespace core
