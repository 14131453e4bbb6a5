#pragma once

#include "reservation.h"

#include "features/restaurant/domain/restaurant_profile.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace reservations {

// The agenda always shows exactly one status.
enum class AgendaStatusFilter { planned, arrived, cancelled };

AgendaStatusFilter statusFilterFor(ReservationStatus status);
// Only the digits and "+" of a phone number.
QString keepDigitsAndPlus(const QString &text);
bool matchesReservationFilter(const Reservation &reservation, AgendaStatusFilter filter);
// Name, phone, notes and source words contain the query; digits typed with or without
// spaces also find the phone.
bool matchesReservationSearch(const Reservation &reservation, const QString &query);

// The same search with the query read once, for running it over a whole list.
class ReservationSearch {
public:
    explicit ReservationSearch(const QString &query);
    bool matches(const Reservation &reservation) const;

private:
    bool lowerContains(const QString &text) const;
    bool sourcesContain(const Reservation &reservation) const;

    QString m_query;
    QString m_digits;
    bool m_queryIsAscii = true;
};
bool isSameCalendarDay(const QDateTime &a, const QDateTime &b);
QList<Reservation> sortReservationsChronologically(QList<Reservation> reservations);
// The indexes of the list in the order above (ties keep their place).
std::vector<qsizetype> chronologicalOrder(const QList<Reservation> &reservations);
// Minutes since midnight of "HH:mm"; no range check.
std::optional<int> parseHourMinute(const std::optional<QString> &text);
// Inside the day's stored range, bounds included; the open flag is not consulted.
bool isLunchService(const QDateTime &dateTime, const restaurant::RestaurantProfile &profile);
bool isDinnerService(const QDateTime &dateTime, const restaurant::RestaurantProfile &profile);
// "12:00 - 14:00", "Ferme", or "Service midi non defini" / "Service soir non defini".
QString serviceLabelFor(const QDate &day, const restaurant::RestaurantProfile &profile, bool isLunch);
// The first character in upper case; empty or blank text unchanged.
QString capitalizeFirst(const QString &text);
// "Vendredi 13 juin": the French "EEEE d MMMM" with the weekday capitalised.
QString frenchDayLabel(const QDate &day);

} // namespace reservations
