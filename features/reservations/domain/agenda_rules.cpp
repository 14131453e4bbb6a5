/*
 * Gathers the agenda's rules as functions without stored state: which reservations match a filter
 * or a search, their order, the service a time belongs to, and the wording of days and hours.
 * ReservationSearch prepares a query once and can then test many reservations.
 * chronologicalOrder() works out positions that sortReservationsChronologically() applies. Opening
 * hours come as optional text, which parseHourMinute() turns into minutes for the lunch and dinner
 * tests.
 */
#include "agenda_rules.h"

#include "features/restaurant/domain/service_schedule.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace reservations {

namespace {

std::array<const std::optional<QString> *, 6> sourceValues(const Reservation &r)
{
    // These point into `r`, so no text is copied, but they are valid only while `r` lives.
    return {&r.source, &r.reservationSource, &r.channel, &r.origin, &r.createdBy, &r.createdByName};
}

QString sourceText(const Reservation &r)
{
    QStringList parts;
    for (const auto *value : sourceValues(r)) {
        if (*value)
            parts << (*value)->trimmed().toLower();
    }
    return parts.join(QLatin1Char(' '));
}

bool withinRange(const QDateTime &dateTime, const std::optional<QString> &start, const std::optional<QString> &end)
{
    const auto from = parseHourMinute(start);
    const auto to = parseHourMinute(end);
    // A bound that is absent or unreadable puts every time outside the range.
    if (!from || !to)
        return false;
    const int minutes = dateTime.time().hour() * 60 + dateTime.time().minute();
    // Both ends count, to the minute: from 12:00 to 14:30 is 720 to 870, and 14:30:59 still gives
    // 870 and is inside.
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

// m_digits is computed from m_query, so the class must declare m_query before it.
ReservationSearch::ReservationSearch(const QString &query)
    : m_query(query.trimmed().toLower())
    , m_digits(keepDigitsAndPlus(m_query))
{
    m_queryIsAscii = std::all_of(m_query.cbegin(), m_query.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

bool ReservationSearch::lowerContains(const QString &text) const
{
    // Both in ASCII, ignoring case is lowering both: no lowered copy of every text.
    const bool textIsAscii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // The text needs no trimming here: the query has no outer spaces, so trimming could not change
    // the answer.
    if (m_queryIsAscii && textIsAscii)
        return QStringView(text).contains(m_query, Qt::CaseInsensitive);
    // Outside ASCII the text is lowered just as the constructor lowered the query, so "É" meets
    // "é".
    return text.trimmed().toLower().contains(m_query);
}

bool ReservationSearch::matches(const Reservation &reservation) const
{
    if (m_query.isEmpty())
        return true;
    if (lowerContains(reservation.customerName) || lowerContains(reservation.phone) || lowerContains(reservation.notes)
        || sourcesContain(reservation))
        return true;
    // Without this test, a query with no digit, such as "dupont", would find its empty digit text
    // in every phone.
    if (m_digits.isEmpty())
        return false;
    // Compares digits and plus signs alone, so "0612" finds "06 12 34", which the plain text test
    // misses. The digits come from the whole query: "table 4" also matches a phone holding a 4.
    QVarLengthArray<QChar, 32> phoneDigits;
    for (const QChar c : reservation.phone) {
        if ((c >= u'0' && c <= u'9') || c == u'+')
            phoneDigits.append(c);
    }
    return QStringView(phoneDigits.constData(), phoneDigits.size()).contains(m_digits);
}

bool ReservationSearch::sourcesContain(const Reservation &reservation) const
{
    // The source words are searched joined by spaces; a query without a space lies within one.
    if (m_query.contains(QLatin1Char(' ')))
        return sourceText(reservation).contains(m_query);
    for (const auto *value : sourceValues(reservation)) {
        if (*value && lowerContains(**value))
            return true;
    }
    return false;
}

bool matchesReservationSearch(const Reservation &reservation, const QString &query)
{
    return ReservationSearch(query).matches(reservation);
}

bool isSameCalendarDay(const QDateTime &a, const QDateTime &b)
{
    // The day is the local one: at two hours ahead of UTC, 22:30 UTC and 01:00 UTC of the next
    // date fall on the same day.
    return a.toLocalTime().date() == b.toLocalTime().date();
}

// Gives positions in the list, leaving the reservations in place: times 20:00, 19:00 and 19:30
// give 1, 2, 0. Equal times keep the order they came in.
std::vector<qsizetype> chronologicalOrder(const QList<Reservation> &reservations)
{
    std::vector<qsizetype> order(size_t(reservations.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    const auto earlier = [&](qsizetype a, qsizetype b) { return reservations[a].reservedAt < reservations[b].reservedAt; };
    // The store delivers them ordered by reservedAt: nothing to sort then.
    if (!std::is_sorted(order.begin(), order.end(), earlier))
        std::stable_sort(order.begin(), order.end(), earlier);
    return order;
}

QList<Reservation> sortReservationsChronologically(QList<Reservation> reservations)
{
    const auto order = chronologicalOrder(reservations);
    // Rising positions mean that nothing has to move, so the list goes back as it came.
    if (std::is_sorted(order.begin(), order.end()))
        return reservations;
    // Each reservation moves once, not at every step of the sort.
    QList<Reservation> result;
    result.reserve(reservations.size());
    // Each position occurs once in `order`, so no reservation is read after it has been moved out.
    for (const qsizetype i : order)
        result.append(std::move(reservations[i]));
    return result;
}

std::optional<int> parseHourMinute(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QStringView view(*text);
    const qsizetype colon = view.indexOf(QLatin1Char(':'));
    // Exactly one colon is accepted: "1230" and "12:30:00" both give no value.
    if (colon < 0 || view.indexOf(QLatin1Char(':'), colon + 1) >= 0)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = view.first(colon).trimmed().toInt(&hourOk);
    const int minute = view.sliced(colon + 1).trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return std::nullopt;
    // "19:30" gives 1170. The hour and the minute are not checked against the limits of a clock.
    return hour * 60 + minute;
}

bool isLunchService(const QDateTime &dateTime, const restaurant::RestaurantProfile &profile)
{
    // Date and time are taken as `dateTime` carries them, without conversion, so the caller must
    // pass it in the zone the opening hours are meant in.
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
    // Tested first, so hours still filled in for a closed day are not shown.
    if (!hours.isOpen)
        return QStringLiteral("Ferme");
    const auto &start = isLunch ? hours.lunchStart : hours.dinnerStart;
    const auto &end = isLunch ? hours.lunchEnd : hours.dinnerEnd;
    // Only the presence of both texts is checked; they are then shown as stored, without parsing.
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
    // The locale is fixed, so the label does not follow the device's language. French day names
    // start in lower case, hence the capital added after: "vendredi 3 mai" becomes "Vendredi 3
    // mai".
    static const QLocale french(QLocale::French, QLocale::France);
    return capitalizeFirst(french.toString(day, QStringLiteral("dddd d MMMM")));
}

} // namespace reservations
