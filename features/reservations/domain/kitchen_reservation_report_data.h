#pragma once

#include "reservation.h"

#include <QDate>
#include <QDateTime>
#include <QList>

namespace reservations {

enum class KitchenServicePeriod { midi, soir };

// Today's reservations of one service, as the kitchen report prints them.
struct KitchenReservationReportData {
    QString serviceLabel;
    QDate day;
    QDateTime printedAt;
    int tableCount = 0;
    int guestCount = 0;
    int outsideTableCount = 0;
    int outsideGuestCount = 0;
    QList<Reservation> inWindowReservations{};
    QList<Reservation> outsideReservations{};

    // Every time up to 15:45 is lunch, later is dinner; lunch keeps 11:00-15:00, dinner
    // 18:00-23:00, the rest is listed apart. Cancelled reservations are left out.
    static KitchenReservationReportData build(const QDateTime &now, const QList<Reservation> &reservations,
                                              KitchenServicePeriod period);
};

} // namespace reservations
