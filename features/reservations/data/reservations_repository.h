#pragma once

#include "app_reservation_create_data.h"

#include "features/reservations/domain/reservation.h"

#include "core/session/app_session.h"
#include "core/time/clock.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace reservations {

// The values the edit form shows: custom field id -> text; an empty text removes the value.
using ShownCustomFieldValues = QMap<QString, QString>;

struct ReservationEdit {
    ShownCustomFieldValues customFields;
    QString customerName;
    int guests = 1;
    QString notes;
    QString phone;
    QDateTime reservedAt;
};

// Reservations of one restaurant, restaurants/{rid}/reservations. Timestamps come from the
// device clock. No validation here: the dialogs check what is typed.
class ReservationsRepository {
public:
    ReservationsRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                           std::optional<core::AppSession> session, std::shared_ptr<const core::Clock> clock);

    const QString &restaurantId() const { return m_restaurantId; }

    // Every reservation ordered by reservedAt, again on metadata-only changes.
    state::Stream<QList<Reservation>> watchReservations() const;
    // The reservations booked from the start of `first` to the end of `last` (local days;
    // an invalid `last` leaves the end open), ordered by reservedAt: what a day or a month
    // of the agenda shows, read through the store's index on reservedAt.
    state::Stream<QList<Reservation>> watchReservationsOfDays(QDate first, QDate last) const;
    // The reservations of every day written at or after `since` (their updatedAt), as they
    // change: each value holds only what entered or changed since the one before (the first,
    // what changed since `since`). The store keeps their paths, not the collection.
    state::Stream<QList<Reservation>> watchChangedSince(QDateTime since) const;
    // One read, from the cache alone when the server cannot answer.
    QCoro::Task<QList<Reservation>> fetchReservations() const;
    QCoro::Task<QList<Reservation>> fetchReservationsOfDay(QDate day) const;
    QCoro::Task<void> addReservation(NewReservation reservation) const;
    // Changes the shown fields and keeps every other stored key, custom values the form
    // does not show included; custom values are written key by key.
    QCoro::Task<void> updateReservation(QString reservationId, ReservationEdit edit) const;
    QCoro::Task<void> updateReservationStatus(QString reservationId, ReservationStatus status) const;

    // Trimmed, every run of white space one space.
    static QString normalizePhone(const QString &phone);

private:
    QString collectionPath() const;
    docdb::Query orderedQuery() const;
    docdb::Query daysQuery(const QDate &first, const QDate &last) const;
    state::Stream<QList<Reservation>> watch(docdb::Query query) const;
    docdb::Map editFields(const docdb::Map &stored, const ReservationEdit &edit) const;

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    std::optional<core::AppSession> m_session;
    std::shared_ptr<const core::Clock> m_clock;
};

} // namespace reservations
