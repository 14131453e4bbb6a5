#pragma once

#include "reservations_notification_service.h"

#include "features/reservations/domain/reservation_ui_settings.h"

#include <memory>
#include <optional>

namespace reservations {

// What one new list of reservations asks of the agenda.
struct ReservationListOutcome {
    // "Notifications : ..." when something worth telling changed and its alert is on.
    std::optional<QString> alertText{};
    // The reservation a notification opened the agenda on, the first time it is seen.
    std::optional<Reservation> focus{};
};

// The agenda's memory between two lists: the signatures last compared and the reservation
// last focused. The first list only becomes the baseline.
class ReservationChangeAlerts {
public:
    explicit ReservationChangeAlerts(std::shared_ptr<const ReservationsNotificationService> service);

    ReservationListOutcome onList(const QList<Reservation> &reservations, const ReservationUiSettings &settings,
                                  const QString &routeReservationId);
    // Reservations of any day written since `since`, when the agenda opened (what changed
    // only): one not seen before is new when created since then, else a change or a
    // cancellation; one seen before is compared with its signature.
    ReservationListOutcome onChanges(const QList<Reservation> &changed, const ReservationUiSettings &settings,
                                     const QDateTime &since);

private:
    std::optional<Reservation> focusFor(const QList<Reservation> &reservations, const QString &routeReservationId);

    std::shared_ptr<const ReservationsNotificationService> m_service;
    QHash<QString, QString> m_baseline;
    bool m_baselineTaken = false;
    QString m_lastFocusedId;
};

// The parts whose alert is on, joined; empty when none.
QString buildAlertText(const ReservationDiffSummary &diff, const ReservationUiSettings &settings);

} // namespace reservations
