#pragma once

#include "reservation.h"

#include "features/restaurant/domain/restaurant_profile.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace reservations {

// One day of the calendar: "reservations", covers, services and the first time over the
// reservations not cancelled (as the agenda counts them); the status counts over all.
struct CalendarDaySummary {
    // Every reservation of the day, cancelled ones included.
    int total = 0;
    // Planned and arrived: what the day's cell and its "reservation" chip count.
    int activeCount = 0;
    int covers = 0;
    int lunchCount = 0;
    int dinnerCount = 0;
    int plannedCount = 0;
    int arrivedCount = 0;
    int cancelledCount = 0;
    std::optional<QString> firstTime{};
    bool closed = false;

    static CalendarDaySummary fromReservations(const QDate &day, QList<Reservation> reservations,
                                               const restaurant::RestaurantProfile &profile);
};

enum class CalendarCellKind {
    plain,    // drawn with its day number only
    ordinary, // something to show
    today,
    selected,
    outside, // a day of the previous or next month at the edge of the grid
};

struct CalendarDayCell {
    QDate date;
    int dayOfMonth = 0;
    CalendarCellKind kind = CalendarCellKind::plain;
    bool selected = false;
    bool closed = false;
    int reservationCount = 0;
    int covers = 0;
    bool today = false;
    bool outside = false;
    bool selectable = true;

    QString tooltip() const;
    QString accessibleLabel() const;
};

// The reservations of each day, in time order.
using ReservationsByDay = QHash<QDate, QList<Reservation>>;
ReservationsByDay groupReservationsByDay(const QList<Reservation> &reservations);

// The days that may be picked: a year back and two years ahead of today, widened to take in
// the selected day when it lies outside.
struct SelectableRange {
    QDate first;
    QDate last;
    static SelectableRange around(const QDate &today, const QDate &selectedDay);
    bool contains(const QDate &day) const { return first <= day && day <= last; }
};

// Six weeks of the focused month, each starting on Sunday: 42 cells.
inline constexpr int kMonthCellCount = 42;
QDate firstMonthCell(const QDate &focusedDay);
QList<CalendarDayCell> buildMonthCells(const QDate &focusedDay, const QDate &selectedDay, const QDate &today,
                                       const ReservationsByDay &byDay, const restaurant::RestaurantProfile &profile);

} // namespace reservations
