/*
 * Drives a month grid from two dates: the selected day, which the summary describes, and the
 * focused day, whose month is shown. Each action that moves them updates the dates, calls follow()
 * to renew the subscriptions, then emits changed, and the constructor's handler rebuilds the cell
 * rows from that signal. Reservations and profile arrive through listeners that emit the same
 * signal. Browsing months moves the focus alone and leaves the selection.
 */
#include "reservation_calendar_model.h"

#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservations_providers.h"
#include "features/reservations/domain/agenda_rules.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "features/restaurant/domain/service_schedule.h"
#include "platform/state/provider_container.h"

#include <QLocale>
#include <QVariantMap>

namespace reservations {

namespace {

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

ReservationCalendarModel::ReservationCalendarModel(QObject *parent) : ScopedViewModel(parent)
{
    // The cells and the summary show the calendar as it is now; a cell that did not change
    // is not drawn again. The cells are keyed by their place in the grid: another month
    // changes them, and never removes one from its layout.
    connect(this, &ReservationCalendarModel::changed, this, [this] {
        QVariantList rows;
        for (const auto &cell : monthCells())
            rows.append(QVariantMap{
                {QStringLiteral("id"), QString::number(rows.size())},
                {QStringLiteral("date"), cell.date},
                {QStringLiteral("day"), cell.dayOfMonth},
                {QStringLiteral("kind"), int(cell.kind)},
                {QStringLiteral("selected"), cell.selected},
                {QStringLiteral("today"), cell.today},
                {QStringLiteral("outside"), cell.outside},
                {QStringLiteral("closed"), cell.closed},
                {QStringLiteral("count"), cell.reservationCount},
                {QStringLiteral("covers"), cell.covers},
                {QStringLiteral("selectable"), cell.selectable},
                {QStringLiteral("tooltip"), cell.tooltip()},
                {QStringLiteral("accessible"), cell.accessibleLabel()},
            });
        m_cells.setRows(rows);
        // The summary does not listen to the profile and show() emits nothing, so this relay is
        // what refreshes its texts after a profile change or a new day.
        emit m_summary.changed();
    });
}

void ReservationCalendarModel::setSelectedDay(const QDate &day)
{
    // Both dates must match to skip the work: after browsing to another month, setting the same
    // selected day again still brings the grid back to it. No selectable range is checked here,
    // unlike in selectDay().
    if (!day.isValid() || (day == m_selectedDay && day == m_focusedDay))
        return;
    m_selectedDay = day;
    m_focusedDay = day;
    follow();
    emit changed();
}

void ReservationCalendarModel::scopeAttached()
{
    auto *providers = container();
    if (!m_selectedDay.isValid())
        setSelectedDay(now().date());
    // A day set before the scope existed reached follow() without a container, so nothing was
    // subscribed; this call does it. After the default to today it finds both days already
    // followed and does nothing more.
    follow();
    m_subscriptions.push_back(providers->listen(agendaRestaurantProfileProvider, [this](const auto &) { emit changed(); }));
    emit changed();
}

void ReservationCalendarModel::follow()
{
    m_summary.show(m_selectedDay);
    auto *providers = container();
    if (!providers || !m_focusedDay.isValid())
        return;
    const QDate gridStart = firstMonthCell(m_focusedDay);
    // Days of the same month share a grid start, so moving within the month keeps the current
    // subscription.
    if (gridStart != m_followedGridStart) {
        m_followedGridStart = gridStart;
        // The last day is inclusive, hence the minus one: a 42-cell grid starting on 23 February
        // 2025 ends on 5 April.
        const ReservationDays days{gridStart, gridStart.addDays(kMonthCellCount - 1)};
        m_gridSubscription = providers->listen(
            reservationsOfDaysProvider(days),
            [this](const state::AsyncValue<QList<Reservation>> &value) {
                const auto *list = value.valueOrNull();
                // Without a list the map is built from nothing, and the cells lose their earlier
                // counts.
                m_byDay = groupReservationsByDay(list ? *list : QList<Reservation>{});
                emit changed();
            },
            true);
    }
}

QDateTime ReservationCalendarModel::now() const
{
    // The clock provider decides what today is once the scope is attached; before that, the system
    // time does.
    return container() ? container()->read(core::clockProvider)->now() : QDateTime::currentDateTime();
}

restaurant::RestaurantProfile ReservationCalendarModel::profile() const
{
    return container() ? container()->read(agendaRestaurantProfileProvider) : restaurant::RestaurantProfile::defaults();
}

QString ReservationCalendarModel::monthTitle() const
{
    if (!m_focusedDay.isValid())
        return {};
    return capitalizeFirst(QLocale(QLocale::French, QLocale::France).toString(m_focusedDay, QStringLiteral("MMMM yyyy")));
}

QStringList ReservationCalendarModel::weekdayLabels() const
{
    const QLocale french(QLocale::French, QLocale::France);
    QStringList labels;
    // Qt numbers the days from Monday as 1 to Sunday as 7, so 7 comes first to match a grid that
    // starts on Sunday.
    for (int day : {7, 1, 2, 3, 4, 5, 6})
        labels.append(capitalizeFirst(french.dayName(day, QLocale::ShortFormat)));
    return labels;
}

QList<CalendarDayCell> ReservationCalendarModel::monthCells() const
{
    if (!m_focusedDay.isValid())
        return {};
    return buildMonthCells(m_focusedDay, m_selectedDay, now().date(), m_byDay, profile());
}

bool ReservationCalendarModel::canGoBack() const
{
    const auto range = SelectableRange::around(now().date(), m_selectedDay);
    // Comparing first days of months keeps a partly selectable month reachable: with a range
    // starting on 15 March, April can go back to March, and March can go no further.
    return m_focusedDay.isValid() && firstOfMonth(m_focusedDay) > firstOfMonth(range.first);
}

bool ReservationCalendarModel::canGoForward() const
{
    const auto range = SelectableRange::around(now().date(), m_selectedDay);
    return m_focusedDay.isValid() && firstOfMonth(m_focusedDay) < firstOfMonth(range.last);
}

void ReservationCalendarModel::focusMonth(int delta)
{
    if ((delta < 0 && !canGoBack()) || (delta > 0 && !canGoForward()))
        return;
    // Going through the first of the month keeps the day number out of the step: 31 January moves
    // to 1 February. The selected day stays, even when it is no longer in the month shown.
    m_focusedDay = firstOfMonth(m_focusedDay).addMonths(delta);
    follow();
    emit changed();
}

void ReservationCalendarModel::previousMonth()
{
    focusMonth(-1);
}

void ReservationCalendarModel::nextMonth()
{
    focusMonth(1);
}

void ReservationCalendarModel::selectDay(const QDate &day)
{
    // The range depends on the current selection as well as on today, so it is evaluated before
    // the selection changes. A day outside it is ignored without a signal.
    if (!day.isValid() || !SelectableRange::around(now().date(), m_selectedDay).contains(day))
        return;
    m_selectedDay = day;
    // Choosing a day of a neighbouring month also turns the grid to that month.
    m_focusedDay = day;
    follow();
    emit changed();
}

void ReservationCalendarModel::jumpToToday()
{
    // Sets both dates without the range check of selectDay(), and returns the grid to the current
    // month after browsing.
    m_selectedDay = m_focusedDay = now().date();
    follow();
    emit changed();
}

void ReservationCalendarModel::jumpToTomorrow()
{
    // The focus follows too, so on 31 January the grid turns to February.
    m_selectedDay = m_focusedDay = now().addSecs(24 * 3600).date();
    follow();
    emit changed();
}

} // namespace reservations
