/*
 * Builds the kitchen's list for one service of the local day that contains now. Reservations pass
 * three steps: cancelled ones and other days are dropped, the rest are sorted by time, then
 * periodOf keeps those of the requested service. What remains is split by windowOf into the normal
 * hours and the rest, with totals that cover both.
 */
#include "kitchen_reservation_report_data.h"

#include "agenda_rules.h"

#include <cstdlib>

namespace reservations {

namespace {

constexpr int lunchReference = 12 * 60 + 30;
constexpr int dinnerReference = 19 * 60;

struct Window {
    int from;
    int to;
};

// The nearer reference time wins, and a tie goes to midi: 15:45 is 195 minutes from both.
KitchenServicePeriod periodOf(int minutes)
{
    return std::abs(minutes - dinnerReference) < std::abs(minutes - lunchReference) ? KitchenServicePeriod::soir
                                                                                     : KitchenServicePeriod::midi;
}

Window windowOf(KitchenServicePeriod period)
{
    return period == KitchenServicePeriod::midi ? Window{11 * 60, 15 * 60} : Window{18 * 60, 23 * 60};
}

} // namespace

KitchenReservationReportData KitchenReservationReportData::build(const QDateTime &now,
                                                                 const QList<Reservation> &reservations,
                                                                 KitchenServicePeriod period)
{
    KitchenReservationReportData data;
    data.serviceLabel =
        period == KitchenServicePeriod::midi ? QStringLiteral("Service du midi") : QStringLiteral("Service du soir");
    data.day = now.toLocalTime().date();
    QList<Reservation> ofDay;
    for (const auto &r : reservations) {
        // A cancelled table is not cooked for.
        if (r.status != ReservationStatus::cancelled && r.reservedAt.toLocalTime().date() == data.day)
            ofDay.append(r);
    }
    const Window window = windowOf(period);
    for (const auto &r : sortReservationsChronologically(ofDay)) {
        const QTime time = r.reservedAt.toLocalTime().time();
        const int minutes = time.hour() * 60 + time.minute();
        if (periodOf(minutes) != period)
            continue;
        // Both bounds count as inside. 15:30 belongs to midi but lies past 15:00, so it goes to
        // the outside list and still adds to tableCount and guestCount.
        const bool inside = window.from <= minutes && minutes <= window.to;
        (inside ? data.inWindowReservations : data.outsideReservations).append(r);
        ++data.tableCount;
        data.guestCount += r.guests;
        if (!inside) {
            ++data.outsideTableCount;
            data.outsideGuestCount += r.guests;
        }
    }
    data.printedAt = now;
    return data;
}

} // namespace reservations
