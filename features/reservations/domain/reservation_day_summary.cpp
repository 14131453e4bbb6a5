/*
 * Counts reservations by status in one pass, and splits the planned ones by service with their
 * covers.
 */
#include "reservation_day_summary.h"

#include "agenda_rules.h"

namespace reservations {

ReservationDaySummary ReservationDaySummary::fromReservations(const QList<Reservation> &reservations,
                                                              const restaurant::RestaurantProfile &profile)
{
    ReservationDaySummary summary{reservations};
    for (const auto &r : reservations) {
        switch (r.status) {
        // Arrived guests leave the loop here, so covers and service counts describe planned
        // reservations alone.
        case ReservationStatus::arrived: ++summary.arrivedCount; continue;
        case ReservationStatus::cancelled: ++summary.cancelledCount; continue;
        case ReservationStatus::planned: break;
        }
        ++summary.plannedCount;
        summary.plannedCovers += r.guests;
        if (isLunchService(r.reservedAt, profile)) {
            ++summary.lunchCount;
            summary.lunchCovers += r.guests;
        }
        // Tested independently of lunch: overlapping ranges count a reservation twice, and a time
        // outside both adds to plannedCount alone.
        if (isDinnerService(r.reservedAt, profile)) {
            ++summary.dinnerCount;
            summary.dinnerCovers += r.guests;
        }
    }
    return summary;
}

} // namespace reservations
