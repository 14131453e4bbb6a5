#pragma once

#include "features/reservations/domain/reservation.h"

#include <QDate>
#include <QList>

namespace reservations {

// The plain text of a day's reservations, to share with the staff.
class ReservationsShareService {
public:
    // restaurantName: the name customers know the restaurant by.
    explicit ReservationsShareService(QString restaurantName) : m_restaurantName(std::move(restaurantName)) {}

    QString buildShareSubject(const QDate &day) const;
    // Every reservation given, earliest first; nothing is filtered.
    QString buildDayReservationsShareText(const QList<Reservation> &reservations, const QDate &day) const;

private:
    QString m_restaurantName;
};

} // namespace reservations
