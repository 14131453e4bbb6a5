/*
 * Keeps the agenda's view state as a single value and tells listeners when it changes. Each setter
 * edits a copy of the state and hands it to publish(), which compares it, stores it and then
 * notifies.
 */
#include "reservations_view_controller.h"

namespace reservations {

ReservationsViewController::ReservationsViewController(const QDate &today)
    : m_state(ReservationsViewState::initial(today))
{
}

void ReservationsViewController::selectDay(const QDate &day)
{
    auto next = m_state;
    next.selectedDay = day;
    next.highlightedReservationId.reset();
    publish(next);
}

void ReservationsViewController::goToPreviousDay()
{
    selectDay(m_state.selectedDay.addDays(-1));
}

void ReservationsViewController::goToNextDay()
{
    selectDay(m_state.selectedDay.addDays(1));
}

void ReservationsViewController::setStatusFilter(AgendaStatusFilter filter)
{
    auto next = m_state;
    next.statusFilter = filter;
    next.highlightedReservationId.reset();
    publish(next);
}

void ReservationsViewController::setSearchQuery(const QString &text)
{
    auto next = m_state;
    next.searchQuery = text;
    next.highlightedReservationId.reset();
    publish(next);
}

void ReservationsViewController::clearSearch()
{
    setSearchQuery(QString());
}

void ReservationsViewController::focusReservation(const Reservation &reservation)
{
    // Builds a whole new state in which the reservation can be seen: its local day, the filter its
    // status falls under and no search text, which could hide it.
    publish({reservation.reservedAt.toLocalTime().date(), statusFilterFor(reservation.status), QString(),
             reservation.id});
}

void ReservationsViewController::clearHighlightedReservation()
{
    auto next = m_state;
    next.highlightedReservationId.reset();
    publish(next);
}

int ReservationsViewController::addListener(Listener listener)
{
    // Ids only go up, so removing an old id twice cannot drop a later listener.
    const int id = m_nextListenerId++;
    m_listeners.insert(id, std::move(listener));
    return id;
}

void ReservationsViewController::removeListener(int id)
{
    m_listeners.remove(id);
}

void ReservationsViewController::publish(ReservationsViewState state)
{
    // An equal state stops here, so a listener that sets the current value again does not start an
    // endless round.
    if (state == m_state)
        return;
    // Stored before the calls, so state() already gives the new value inside a listener.
    m_state = std::move(state);
    const auto listeners = m_listeners; // a listener may remove itself
    for (const auto &listener : listeners)
        listener(m_state);
}

} // namespace reservations
