#pragma once

#include "reservations_view_state.h"

#include <QList>

namespace reservations {

// The agenda body: a search over every day, or one day split by service.
struct ReservationAgendaData {
    QString searchQuery;
    QList<Reservation> searchResults{};
    QList<Reservation> dayReservations{};
    QList<Reservation> lunch{};
    QList<Reservation> dinner{};
    QList<Reservation> other{};

    bool isSearchActive() const { return !searchQuery.trimmed().isEmpty(); }

    static ReservationAgendaData build(const QList<Reservation> &all, const ReservationsViewState &state,
                                       const restaurant::RestaurantProfile &profile);
};

} // namespace reservations
