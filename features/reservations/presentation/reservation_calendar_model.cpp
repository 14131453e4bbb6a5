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

QString kindName(CalendarCellKind kind)
{
    switch (kind) {
    case CalendarCellKind::ordinary: return QStringLiteral("ordinary");
    case CalendarCellKind::today: return QStringLiteral("today");
    case CalendarCellKind::selected: return QStringLiteral("selected");
    case CalendarCellKind::outside: return QStringLiteral("outside");
    case CalendarCellKind::plain: break;
    }
    return QStringLiteral("plain");
}

QString counted(int count, const QString &word)
{
    return QString::number(count) + QLatin1Char(' ') + word + (count >= 2 ? QStringLiteral("s") : QString());
}

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

void ReservationCalendarModel::setSelectedDay(const QDate &day)
{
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
        setSelectedDay(today());
    follow();
    m_subscriptions.push_back(providers->listen(agendaRestaurantProfileProvider, [this](const auto &) { emit changed(); }));
    emit changed();
}

void ReservationCalendarModel::follow()
{
    auto *providers = container();
    if (!providers || !m_focusedDay.isValid())
        return;
    const QDate gridStart = firstMonthCell(m_focusedDay);
    if (gridStart != m_followedGridStart) {
        m_followedGridStart = gridStart;
        const ReservationDays days{gridStart, gridStart.addDays(kMonthCellCount - 1)};
        m_gridSubscription = providers->listen(
            reservationsOfDaysProvider(days),
            [this](const state::AsyncValue<QList<Reservation>> &value) {
                const auto *list = value.valueOrNull();
                m_byDay = groupReservationsByDay(list ? *list : QList<Reservation>{});
                emit changed();
            },
            true);
    }
    if (m_selectedDay != m_followedDay) {
        m_followedDay = m_selectedDay;
        m_daySubscription = providers->listen(
            reservationsOfDaysProvider({m_selectedDay, m_selectedDay}),
            [this](const state::AsyncValue<QList<Reservation>> &value) {
                const auto *list = value.valueOrNull();
                m_ofSelectedDay = list ? *list : QList<Reservation>{};
                emit changed();
            },
            true);
    }
}

QDateTime ReservationCalendarModel::now() const
{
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
    for (int day : {7, 1, 2, 3, 4, 5, 6})
        labels.append(capitalizeFirst(french.dayName(day, QLocale::ShortFormat)));
    return labels;
}

QList<CalendarDayCell> ReservationCalendarModel::monthCells() const
{
    if (!m_focusedDay.isValid())
        return {};
    return buildMonthCells(m_focusedDay, m_selectedDay, today(), m_byDay, profile());
}

QVariantList ReservationCalendarModel::cells() const
{
    QVariantList list;
    for (const auto &cell : monthCells())
        list.append(QVariantMap{
            {QStringLiteral("date"), cell.date},
            {QStringLiteral("day"), cell.dayOfMonth},
            {QStringLiteral("kind"), kindName(cell.kind)},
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
    return list;
}

bool ReservationCalendarModel::canGoBack() const
{
    const auto range = SelectableRange::around(today(), m_selectedDay);
    return m_focusedDay.isValid() && firstOfMonth(m_focusedDay) > firstOfMonth(range.first);
}

bool ReservationCalendarModel::canGoForward() const
{
    const auto range = SelectableRange::around(today(), m_selectedDay);
    return m_focusedDay.isValid() && firstOfMonth(m_focusedDay) < firstOfMonth(range.last);
}

void ReservationCalendarModel::focusMonth(int delta)
{
    if ((delta < 0 && !canGoBack()) || (delta > 0 && !canGoForward()))
        return;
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
    if (!day.isValid() || !SelectableRange::around(today(), m_selectedDay).contains(day))
        return;
    m_selectedDay = day;
    m_focusedDay = day;
    follow();
    emit changed();
}

void ReservationCalendarModel::jumpToToday()
{
    m_selectedDay = m_focusedDay = today();
    follow();
    emit changed();
}

void ReservationCalendarModel::jumpToTomorrow()
{
    m_selectedDay = m_focusedDay = now().addSecs(24 * 3600).date();
    follow();
    emit changed();
}

CalendarDaySummary ReservationCalendarModel::selectedSummary() const
{
    return CalendarDaySummary::fromReservations(m_selectedDay, m_ofSelectedDay, profile());
}

QString ReservationCalendarModel::summaryDayLabel() const
{
    return m_selectedDay.isValid() ? frenchDayLabel(m_selectedDay) : QString();
}

QString ReservationCalendarModel::openingSummary() const
{
    return m_selectedDay.isValid() ? restaurant::openingSummaryForDay(profile(), m_selectedDay) : QString();
}

bool ReservationCalendarModel::summaryClosed() const
{
    return m_selectedDay.isValid() && selectedSummary().closed;
}

QStringList ReservationCalendarModel::summaryChips() const
{
    if (!m_selectedDay.isValid())
        return {};
    const auto s = selectedSummary();
    return {counted(s.total, QStringLiteral("reservation")), counted(s.covers, QStringLiteral("couvert")),
            QString::number(s.lunchCount) + QStringLiteral(" midi"),
            QString::number(s.dinnerCount) + QStringLiteral(" soir")};
}

QStringList ReservationCalendarModel::summaryLines() const
{
    if (!m_selectedDay.isValid())
        return {};
    const auto s = selectedSummary();
    if (s.total == 0)
        return {QStringLiteral("Aucune reservation pour ce jour.")};
    QStringList lines{QString::number(s.plannedCount) + QStringLiteral(" en attente - ")
                      + counted(s.arrivedCount, QStringLiteral("arrivee")) + QStringLiteral(" - ")
                      + counted(s.cancelledCount, QStringLiteral("annulee"))};
    if (s.firstTime)
        lines.append(QStringLiteral("Premier service a ") + *s.firstTime);
    return lines;
}

} // namespace reservations
