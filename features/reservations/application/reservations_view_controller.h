#pragma once

#include "features/reservations/domain/reservations_view_state.h"

#include <QHash>

#include <functional>

namespace reservations {

// The agenda's one state; every change but a focus clears the highlight.
class ReservationsViewController {
public:
    using Listener = std::function<void(const ReservationsViewState &)>;

    explicit ReservationsViewController(const QDate &today);

    const ReservationsViewState &state() const { return m_state; }

    void selectDay(const QDate &day);
    void goToPreviousDay();
    void goToNextDay();
    void setStatusFilter(AgendaStatusFilter filter);
    void setSearchQuery(const QString &text);
    void clearSearch();
    void focusReservation(const Reservation &reservation);
    void clearHighlightedReservation();

    // Called with every new state; the returned id removes the listener.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    void publish(ReservationsViewState state);

    ReservationsViewState m_state;
    QHash<int, Listener> m_listeners;
    int m_nextListenerId = 1;
};

} // namespace reservations
