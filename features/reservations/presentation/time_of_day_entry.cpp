/*
 * Turns typed text into a time in two passes: a form with an hour mark is first rewritten with a
 * colon, then one shape check and one parser decide for both forms. A refusal is reported in the
 * returned map. The wheel arithmetic is separate, and neither method keeps state between calls.
 */
#include "time_of_day_entry.h"

#include "core/format/french_format.h"

#include <QRegularExpression>

namespace reservations {

QVariantMap TimeOfDayEntry::read(const QString &text) const
{
    QString typed = text.trimmed();
    // The French way of writing a time: 20h15, 20h.
    static const QRegularExpression hourMark(QStringLiteral("^([0-9]{1,2})\\s*[hH]\\s*([0-9]{0,2})$"));
    // "20h" becomes 20:00, but "20h5" becomes 20:5 and is refused below, where minutes need two
    // digits.
    if (const QRegularExpressionMatch match = hourMark.match(typed); match.hasMatch())
        typed = match.captured(1) + QLatin1Char(':') + (match.captured(2).isEmpty() ? QStringLiteral("00") : match.captured(2));
    static const QRegularExpression hourMinute(QStringLiteral("^[0-9]{1,2}:[0-9]{2}$"));
    const QTime time = hourMinute.match(typed).hasMatch() ? core::parseTimeOfDay(typed, QTime()) : QTime();
    if (!time.isValid())
        return {{QStringLiteral("valid"), false},
                {QStringLiteral("error"), text.trimmed().isEmpty()
                                              ? QStringLiteral("Saisissez une heure entre 00:00 et 23:59 (HH:MM).")
                                              : QStringLiteral("Heure invalide \"%1\". Saisissez une heure entre 00:00 et 23:59 (HH:MM).")
                                                    .arg(text.trimmed())}};
    return {{QStringLiteral("valid"), true}, {QStringLiteral("hour"), time.hour()}, {QStringLiteral("minute"), time.minute()}};
}

int TimeOfDayEntry::stepped(int value, int direction, int step, int count) const
{
    if (count <= 0 || step <= 0)
        return value;
    const int below = value / step * step;
    // With step 5, 17 goes up to 20 or down to 15, while 15 itself goes down to 10.
    int next = direction > 0 ? below + step : (below == value ? value - step : below);
    next %= count;
    // The C++ remainder keeps the sign: 0 stepped down by 5 on a wheel of 60 gives -5, then 55.
    return next < 0 ? next + count : next;
}

} // namespace reservations
