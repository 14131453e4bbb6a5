/*
 * Makes the text pieces of the kitchen report: wrapped lines, local dates and times, labelled
 * values, sources and counts. The functions keep no state. Wrapping normalises its input, while
 * the labels and dates are returned as composed, for the report's writers to normalise.
 */
#include "kitchen_report_text.h"

#include "features/printing/application/thermal_printer_codec.h"
#include "features/restaurant/domain/restaurant_display_name.h"

namespace reservations::kitchenreport {

namespace {

QString orFallback(const QString &value, const QString &fallback)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Fills each line greedily. At width 10, "TABLE PRES FENETRE" gives "TABLE PRES", which is exactly
// 10, then "FENETRE", since adding it would make 18. Blank text gives an empty list, so a caller
// that wants an empty row must add it.
QStringList wrapText(const QString &text, int width)
{
    const QString normalized = printing::ThermalPrinterCodec::normalize(text);
    QStringList lines;
    if (normalized.isEmpty())
        return lines;
    QString line;
    for (const QString &word : normalized.split(QLatin1Char(' '))) {
        if (line.isEmpty() && word.isEmpty())
            continue;
        // An empty word from a double space still adds its separator: "12:30" becomes "12:30 ",
        // then "12:30  DUPONT".
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (candidate.size() <= width) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        // The pending line has already been stored, so the order of words is kept; clearing it
        // makes the next word start a new line.
        if (word.size() > width) {
            lines << word;
            line.clear();
        } else {
            line = word;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString formatTime(const QDateTime &dateTime)
{
    const QTime time = dateTime.toLocalTime().time();
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

QString formatDateTime(const QDateTime &dateTime)
{
    const QDate date = dateTime.toLocalTime().date();
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/')
        + QString::number(date.year()) + QLatin1Char(' ') + formatTime(dateTime);
}

// Needs a valid date: an invalid QDate has month 0, which is no index of this table.
QString formatLongDate(const QDate &day)
{
    static const char *const months[] = {"janvier", "fevrier", "mars",      "avril",   "mai",      "juin",
                                         "juillet", "aout",    "septembre", "octobre", "novembre", "decembre"};
    return QString::number(day.day()) + QLatin1Char(' ') + QString::fromLatin1(months[day.month() - 1])
        + QLatin1Char(' ') + QString::number(day.year());
}

QString labelLine(const QString &label, const QString &value)
{
    return label + QStringLiteral(" : ") + orFallback(value, QStringLiteral("-"));
}

// The first field that is not blank wins, in the order of the list, so the creator's name is used
// only when the four source fields say nothing. Known codes are matched without regard to case:
// "Phone" gives "Telephone". Another value is returned trimmed, with its own capitals.
QString resolveSourceLabel(const Reservation &r)
{
    QString source;
    for (const auto *value : {&r.reservationSource, &r.source, &r.channel, &r.origin, &r.createdByName, &r.createdBy}) {
        if (*value && !(*value)->trimmed().isEmpty()) {
            source = (*value)->trimmed();
            break;
        }
    }
    if (source.isEmpty())
        return QStringLiteral("Non renseignee");
    const QString lower = source.toLower();
    if (lower == u"wordpress")
        return QStringLiteral("Site web");
    if (lower == u"internet")
        return QStringLiteral("Internet");
    if (lower == u"phone" || lower == u"telephone")
        return QStringLiteral("Telephone");
    if (lower == u"manual" || lower == u"manuelle")
        return QStringLiteral("Saisie manuelle");
    return source;
}

int sumGuests(const QList<Reservation> &reservations)
{
    int sum = 0;
    for (const auto &r : reservations)
        sum += r.guests;
    return sum;
}

QString tablesAndCovers(int tables, int covers)
{
    return QString::number(tables) + QStringLiteral(" table(s) / ") + QString::number(covers)
        + QStringLiteral(" couvert(s)");
}

ReportHeader ReportHeader::withFallbacks() const
{
    // The values follow the order in which the struct declares its fields. All are strings, so a
    // swap would compile and print under the wrong label.
    return {orFallback(printerName, QStringLiteral("Imprimante Cuisine")),
            orFallback(requesterName, QStringLiteral("Utilisateur inconnu")),
            orFallback(restaurantAddress, QStringLiteral("Adresse non renseignee")),
            restaurant::restaurantDisplayName(QString(), restaurantName),
            orFallback(restaurantPhone, QStringLiteral("Telephone non renseigne"))};
}

} // namespace reservations::kitchenreport
