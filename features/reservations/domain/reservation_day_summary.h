#pragma once

#include "reservation.h"

#include "features/restaurant/domain/restaurant_profile.h"

#include <QList>

namespace reservations {

// The counters of one day, whatever the status shown: covers and services count only
// the reservations still expected.
struct ReservationDaySummary {
    QList<Reservation> reservations{};
    int plannedCount = 0;
    int arrivedCount = 0;
    int cancelledCount = 0;
    int plannedCovers = 0;
    int lunchCount = 0;
    int lunchCovers = 0;
    int dinnerCount = 0;
    int dinnerCovers = 0;

    static ReservationDaySummary fromReservations(const QList<Reservation> &reservations,
                                                  const restaurant::RestaurantProfile &profile);
};

} // namespace reservations
