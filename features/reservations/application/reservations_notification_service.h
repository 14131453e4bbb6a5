#pragma once

#include "features/reservations/domain/reservation.h"

#include <QHash>
#include <QList>
#include <QString>

namespace reservations {

struct ReservationDiffSummary {
    int newCount = 0;
    int modifiedCount = 0;
    int cancelledCount = 0;
    QHash<QString, QString> signatures;
};

// Compares two readings of the reservations list by one signature per reservation: what is
// worth an alert, nothing that changes by itself (updatedAt, the store confirming a write).
class ReservationsNotificationService {
public:
    QString buildReservationSignature(const Reservation &reservation) const;
    // Deletions are not counted.
    ReservationDiffSummary computeDiff(const QHash<QString, QString> &previousSignatures,
                                       const QList<Reservation> &reservations) const;
};

// "1" and "1.0" stay apart, as the stored int and double differ.
QString signatureValueText(const docdb::Value &value);

} // namespace reservations
