#pragma once

#include "reservation_status.h"

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace reservations {

// One table booking, as read from restaurants/{rid}/reservations/{id}. Documents come from
// the application and from an outside channel, so reading is lenient.
struct Reservation {
    QString id;
    QString customerName;
    QString phone;
    int guests = 1;
    QDateTime reservedAt;
    QString notes;
    ReservationStatus status = ReservationStatus::planned;
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt{};
    std::optional<QString> source{};
    std::optional<QString> sourceLabel{};
    std::optional<QString> reservationSource{};
    std::optional<QString> channel{};
    std::optional<QString> origin{};
    std::optional<QString> createdBy{};
    std::optional<QString> createdByUid{};
    std::optional<QString> createdByEmail{};
    std::optional<QString> createdByName{};
    std::optional<QString> createdByType{};
    docdb::Map customFields{};
    docdb::Map metadata{};
    // Set when the stored reservedAt / createdAt was neither a timestamp nor ISO-8601 text and
    // the time read is the reading moment: a stable text of the stored value, so that
    // comparing two readings does not see a change that never happened.
    std::optional<QString> reservedAtStoredToken{};
    std::optional<QString> createdAtStoredToken{};

    // `now` stands in for a reservedAt or createdAt that cannot be read as a time.
    static Reservation fromFirestore(const docdb::Map &data, const QString &id, const QDateTime &now);
    // The document of a new reservation.
    docdb::Map toFirestore() const;

    friend bool operator==(const Reservation &, const Reservation &) = default;
};

} // namespace reservations
