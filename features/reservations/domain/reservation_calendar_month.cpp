/*
 * Prepares the month grid of the reservation calendar. groupReservationsByDay first sorts the list
 * into local days; buildMonthCells then walks 42 consecutive dates, summarises each day's list
 * with CalendarDaySummary and turns the result into a cell. Lunch and dinner counts use the
 * restaurant's hours for that weekday or date where they can be read, and fixed hours otherwise.
 * Cells carry both separate flags and a single kind, and the texts for tooltip and accessibility
 * are derived from the finished cell.
 */
#include "reservation_calendar_month.h"

#include "agenda_rules.h"

#include "features/restaurant/domain/service_schedule.h"

namespace reservations {

namespace {

// Both ends must parse. With one missing there is no range, and inService uses its fixed hours for
// that service.
std::optional<std::pair<int, int>> timeRange(const std::optional<QString> &start, const std::optional<QString> &end)
{
    const auto from = parseHourMinute(start);
    const auto to = parseHourMinute(end);
    if (!from || !to)
        return std::nullopt;
    return std::pair(*from, *to);
}

// A day's lunch and dinner ranges in minutes, when they read.
struct DayServiceRanges {
    QDate day;
    std::optional<std::pair<int, int>> lunch;
    std::optional<std::pair<int, int>> dinner;

    static DayServiceRanges of(const QDate &day, const restaurant::RestaurantProfile &profile)
    {
        const auto hours = restaurant::openingHoursForDay(profile, day);
        return {day, timeRange(hours.lunchStart, hours.lunchEnd), timeRange(hours.dinnerStart, hours.dinnerEnd)};
    }
};

// The day's range when it reads, else the fixed hours.
bool inService(const QTime &time, const DayServiceRanges &ranges, bool lunch)
{
    const auto &range = lunch ? ranges.lunch : ranges.dinner;
    if (range) {
        // Bounds are inclusive, and a range whose end is before its start, such as one running
        // past midnight, matches nothing.
        const int minutes = time.hour() * 60 + time.minute();
        return range->first <= minutes && minutes <= range->second;
    }
    // The fallback compares whole hours, so 15:59 is still lunch and 22:59 still dinner.
    return lunch ? (time.hour() >= 11 && time.hour() <= 15) : (time.hour() >= 18 && time.hour() <= 22);
}

} // namespace

CalendarDaySummary CalendarDaySummary::fromReservations(const QDate &day, QList<Reservation> reservations,
                                                        const restaurant::RestaurantProfile &profile)
{
    // The order matters for firstTime below, which takes the first reservation that is not
    // cancelled.
    reservations = sortReservationsChronologically(std::move(reservations));
    CalendarDaySummary s;
    DayServiceRanges ranges;
    s.total = int(reservations.size());
    for (const auto &r : reservations) {
        switch (r.status) {
        case ReservationStatus::arrived: ++s.arrivedCount; break;
        // Here continue moves on to the next reservation, so a cancelled one reaches none of the
        // counts below; break in the other cases leaves just the switch.
        case ReservationStatus::cancelled: ++s.cancelledCount; continue;
        case ReservationStatus::planned: ++s.plannedCount; break;
        }
        ++s.activeCount;
        if (!s.firstTime)
            s.firstTime = r.reservedAt.toLocalTime().toString(QStringLiteral("HH:mm"));
        s.covers += r.guests;
        // The default ranges hold a null date, so the first valid date triggers the reading of the
        // hours.
        const QDateTime local = r.reservedAt.toLocalTime();
        // A calendar day's reservations share their date: its hours are read once.
        if (ranges.day != local.date())
            ranges = DayServiceRanges::of(local.date(), profile);
        const QTime time = local.time();
        // Lunch is tested first and excludes dinner: a time inside two overlapping ranges is
        // counted once, as lunch. A time in neither adds to activeCount alone.
        if (inService(time, ranges, true))
            ++s.lunchCount;
        else if (inService(time, ranges, false))
            ++s.dinnerCount;
    }
    s.closed = restaurant::isClosedDay(profile, day);
    return s;
}

QString CalendarDayCell::tooltip() const
{
    // Reservations take precedence over the closed and today texts, so a closed day that still has
    // bookings shows its counts.
    if (reservationCount >= 1)
        return QStringLiteral("%1 reservations - %2 couverts").arg(reservationCount).arg(covers);
    if (closed)
        return QStringLiteral("Jour ferme");
    if (today)
        return QStringLiteral("Aujourd'hui");
    return QString::number(dayOfMonth);
}

QString CalendarDayCell::accessibleLabel() const
{
    QString label = QString::number(dayOfMonth);
    if (reservationCount >= 1)
        label += QStringLiteral(", %1 reservations, %2 couverts").arg(reservationCount).arg(covers);
    if (selected)
        label += QStringLiteral(", selectionne");
    return label;
}

ReservationsByDay groupReservationsByDay(const QList<Reservation> &reservations)
{
    // Taken in time order, each day's list is built already sorted.
    ReservationsByDay byDay;
    for (const qsizetype i : chronologicalOrder(reservations)) {
        const auto &r = reservations[i];
        byDay[r.reservedAt.toLocalTime().date()].append(r);
    }
    return byDay;
}

SelectableRange SelectableRange::around(const QDate &today, const QDate &selectedDay)
{
    // A selected day three years ahead moves last out to that day, while first stays 365 days
    // before today.
    SelectableRange range{today.addDays(-365), today.addDays(730)};
    if (selectedDay.isValid()) {
        range.first = std::min(range.first, selectedDay);
        range.last = std::max(range.last, selectedDay);
    }
    return range;
}

QDate firstMonthCell(const QDate &focusedDay)
{
    const QDate firstOfMonth(focusedDay.year(), focusedDay.month(), 1);
    // Qt numbers Monday 1 to Sunday 7, so the remainder is the number of days to step back. For
    // August 2025 the 1st is a Friday, 5, and the grid starts on 27 July.
    return firstOfMonth.addDays(-(firstOfMonth.dayOfWeek() % 7)); // Sunday = 0
}

QList<CalendarDayCell> buildMonthCells(const QDate &focusedDay, const QDate &selectedDay, const QDate &today,
                                       const ReservationsByDay &byDay, const restaurant::RestaurantProfile &profile)
{
    const QDate start = firstMonthCell(focusedDay);
    const SelectableRange range = SelectableRange::around(today, selectedDay);
    QList<CalendarDayCell> cells;
    cells.reserve(kMonthCellCount);
    for (int i = 0; i < kMonthCellCount; ++i) {
        const QDate day = start.addDays(i);
        // A day absent from the hash gives an empty list, hence zero counts, but its closed flag
        // is still worked out.
        const auto summary = CalendarDaySummary::fromReservations(day, byDay.value(day), profile);
        CalendarDayCell cell;
        cell.date = day;
        cell.dayOfMonth = day.day();
        cell.selected = day == selectedDay;
        cell.today = day == today;
        cell.outside = day.month() != focusedDay.month() || day.year() != focusedDay.year();
        cell.closed = summary.closed;
        cell.reservationCount = summary.activeCount;
        cell.covers = summary.covers;
        cell.selectable = range.contains(day);
        // The first match decides: a selected day of a neighbouring month is drawn as selected,
        // though its outside flag stays set. A day that matches nothing keeps the plain kind.
        if (cell.selected)
            cell.kind = CalendarCellKind::selected;
        else if (cell.today)
            cell.kind = CalendarCellKind::today;
        else if (cell.outside)
            cell.kind = CalendarCellKind::outside;
        else if (cell.closed || cell.reservationCount > 0)
            cell.kind = CalendarCellKind::ordinary;
        cells.append(cell);
    }
    return cells;
}

} // namespace reservations
