#pragma once

#include "features/reservations/domain/reservation.h"

#include "core/session/app_session.h"

#include <optional>

namespace reservations {

// Who created a reservation in the application, as stored beside it.
docdb::Map buildAppReservationMetadata(const QString &restaurantId, const std::optional<core::AppSession> &session);

struct NewReservation {
    docdb::Map customFields;
    QString customerName;
    int guests = 1;
    QString notes;
    QString phone; // already normalised
    QDateTime reservedAt;
};

// The document of a reservation created now by the application.
docdb::Map buildAppReservationCreateData(const NewReservation &input, const QString &restaurantId,
                                         const std::optional<core::AppSession> &session, const QDateTime &now);

} // namespace reservations
