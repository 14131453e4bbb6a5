#include "agenda_rules.h"

#include "features/restaurant/domain/service_schedule.h"

#include <QLocale>

#include <algorithm>

namespace reservations {

namespace {

QString sourceText(const Reservation &r)
{
    QStringList parts;
    for (const auto *value : {&r.source, &r.reservationSource, &r.channel, &r.origin, &r.createdBy, &r.createdByName}) {
        if (*value)
            parts << (*value)->trimmed().toLower();
    }
    return parts.join(QLatin1Char(' '));
}

bool withinRange(const QDateTime &dateTime, const std::optional<QString> &start, const std::optional<QString> &end)
{
    const auto from = parseHourMinute(start);
    const auto to = parseHourMinute(end);
    if (!from || !to)
        return false;
    const int minutes = dateTime.time().hour() * 60 + dateTime.time().minute();
    return *from <= minutes && minutes <= *to;
}

} // namespace

QString keepDigitsAndPlus(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'+')
            kept.append(c);
    }
    return kept;
}

AgendaStatusFilter statusFilterFor(ReservationStatus status)
{
    switch (status) {
    case ReservationStatus::arrived: return AgendaStatusFilter::arrived;
    case ReservationStatus::cancelled: return AgendaStatusFilter::cancelled;
    case ReservationStatus::planned: break;
    }
    return AgendaStatusFilter::planned;
}

bool matchesReservationFilter(const Reservation &reservation, AgendaStatusFilter filter)
{
    return statusFilterFor(reservation.status) == filter;
}

bool matchesReservationSearch(const Reservation &reservation, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    const QString phone = reservation.phone.trimmed().toLower();
    if (reservation.customerName.trimmed().toLower().contains(q) || phone.contains(q)
        || reservation.notes.trimmed().toLower().contains(q) || sourceText(reservation).contains(q))
        return true;
    const QString digits = keepDigitsAndPlus(q);
    return !digits.isEmpty() && keepDigitsAndPlus(phone).contains(digits);
}

bool isSameCalendarDay(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

QList<Reservation> sortReservationsChronologically(QList<Reservation> reservations)
{
    std::stable_sort(reservations.begin(), reservations.end(),
                     [](const Reservation &a, const Reservation &b) { return a.reservedAt < b.reservedAt; });
    return reservations;
}

std::optional<int> parseHourMinute(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].trimmed().toInt(&hourOk);
    const int minute = parts[1].trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return std::nullopt;
    return hour * 60 + minute;
}

bool isLunchService(const QDateTime &dateTime, const restaurant::RestaurantProfile &profile)
{
    const auto hours = restaurant::openingHoursForDay(profile, dateTime.date());
    return withinRange(dateTime, hours.lunchStart, hours.lunchEnd);
}

bool isDinnerService(const QDateTime &dateTime, const restaurant::RestaurantProfile &profile)
{
    const auto hours = restaurant::openingHoursForDay(profile, dateTime.date());
    return withinRange(dateTime, hours.dinnerStart, hours.dinnerEnd);
}

QString serviceLabelFor(const QDate &day, const restaurant::RestaurantProfile &profile, bool isLunch)
{
    const auto hours = restaurant::openingHoursForDay(profile, day);
    if (!hours.isOpen)
        return QStringLiteral("Ferme");
    const auto &start = isLunch ? hours.lunchStart : hours.dinnerStart;
    const auto &end = isLunch ? hours.lunchEnd : hours.dinnerEnd;
    if (!start || !end)
        return isLunch ? QStringLiteral("Service midi non defini") : QStringLiteral("Service soir non defini");
    return *start + QStringLiteral(" - ") + *end;
}

QString capitalizeFirst(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString frenchDayLabel(const QDate &day)
{
    static const QLocale french(QLocale::French, QLocale::France);
    return capitalizeFirst(french.toString(day, QStringLiteral("dddd d MMMM")));
}

} // namespace reservations
