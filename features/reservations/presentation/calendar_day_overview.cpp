/*
 * Turns one day's reservations and the restaurant profile into the French texts of the calendar's
 * day panel. show() sets the day and listens to its reservations; the listener stores them and
 * emits changed. The text getters keep no result: they compute from the stored day and list and
 * read the profile at call time. show() itself emits nothing, so its caller must signal a change
 * of day.
 */
#include "calendar_day_overview.h"

#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservations_providers.h"
#include "features/reservations/domain/agenda_rules.h"

#include "features/restaurant/domain/service_schedule.h"
#include "platform/state/provider_container.h"

namespace reservations {

namespace {

// Plural starts at two, as in French: 0 gives "0 couvert", 1 "1 couvert", 2 "2 couverts".
QString counted(int count, const QString &word)
{
    return QString::number(count) + QLatin1Char(' ') + word + (count >= 2 ? QStringLiteral("s") : QString());
}

} // namespace

CalendarDayOverview::CalendarDayOverview(std::function<state::ProviderContainer *()> providers, QObject *parent)
    : QObject(parent), m_providers(std::move(providers))
{
}

void CalendarDayOverview::show(const QDate &day)
{
    // Stored before the providers are checked, so the day's label works without them. m_followed
    // stays unchanged in that case, and a later call with the same day can still subscribe.
    m_day = day;
    auto *providers = m_providers();
    if (!providers || day == m_followed)
        return;
    m_followed = day;
    m_subscription = providers->listen(
        reservationsOfDaysProvider({day, day}),
        [this](const state::AsyncValue<QList<Reservation>> &value) {
            // A value without a list empties the stored reservations, so the previous list is not
            // kept.
            const auto *list = value.valueOrNull();
            m_reservations = list ? *list : QList<Reservation>{};
            emit changed();
        },
        true);
}

CalendarDaySummary CalendarDayOverview::summary() const
{
    auto *providers = m_providers();
    // Without providers the default profile stands in.
    return CalendarDaySummary::fromReservations(
        m_day, m_reservations,
        providers ? providers->read(agendaRestaurantProfileProvider) : restaurant::RestaurantProfile::defaults());
}

QString CalendarDayOverview::dayLabel() const
{
    return m_day.isValid() ? frenchDayLabel(m_day) : QString();
}

QString CalendarDayOverview::opening() const
{
    auto *providers = m_providers();
    if (!m_day.isValid())
        return {};
    return restaurant::openingSummaryForDay(
        providers ? providers->read(agendaRestaurantProfileProvider) : restaurant::RestaurantProfile::defaults(), m_day);
}

bool CalendarDayOverview::closed() const
{
    return m_day.isValid() && summary().closed;
}

QStringList CalendarDayOverview::chips() const
{
    if (!m_day.isValid())
        return {};
    const auto s = summary();
    return {counted(s.activeCount, QStringLiteral("reservation")), counted(s.covers, QStringLiteral("couvert")),
            QString::number(s.lunchCount) + QStringLiteral(" midi"),
            QString::number(s.dinnerCount) + QStringLiteral(" soir")};
}

QStringList CalendarDayOverview::lines() const
{
    if (!m_day.isValid())
        return {};
    const auto s = summary();
    // total decides this, not activeCount.
    if (s.total == 0)
        return {QStringLiteral("Aucune reservation pour ce jour.")};
    // "en attente" takes no plural, so it bypasses counted(): 2, 1 and 0 give "2 en attente - 1
    // arrivee - 0 annulee".
    QStringList lines{QString::number(s.plannedCount) + QStringLiteral(" en attente - ")
                      + counted(s.arrivedCount, QStringLiteral("arrivee")) + QStringLiteral(" - ")
                      + counted(s.cancelledCount, QStringLiteral("annulee"))};
    if (s.firstTime)
        lines.append(QStringLiteral("Premier service a ") + *s.firstTime);
    return lines;
}

} // namespace reservations
