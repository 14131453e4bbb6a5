#pragma once

#include "reservation_settings_controller.h"
#include "reservations_notification_service.h"
#include "reservations_share_service.h"

#include "features/reservations/domain/reservation.h"
#include "features/reservations/domain/reservation_settings.h"

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <QDate>

#include <memory>
#include <tuple>

namespace reservations {

class ReservationSettingsRepository;
class ReservationsRepository;

// Every write of reservations goes through it; rebuilt when the store, the restaurant or
// the session changes.
extern const state::Provider<std::shared_ptr<ReservationsRepository>> reservationsRepositoryProvider;
// The live list; one empty list unless the session is ready with an active restaurant.
// Every reservation ever booked: for the search, which looks through all of them.
extern const state::StreamProvider<QList<Reservation>> reservationsStreamProvider;

// Local days from `first` to `last` included; an invalid `last` leaves the end open.
struct ReservationDays {
    QDate first;
    QDate last;
    friend bool operator<(const ReservationDays &a, const ReservationDays &b)
    {
        return std::tuple(a.first, a.last) < std::tuple(b.first, b.last);
    }
};
// The live list of the reservations booked on those days, what a day or a month of the
// agenda shows; empty in the same cases as the whole list.
extern const state::StreamFamilyProvider<QList<Reservation>, ReservationDays> reservationsOfDaysProvider;
// The reservations of every day written since a moment (milliseconds since 1970), what
// changed in each value only: the agenda's change alerts.
extern const state::StreamFamilyProvider<QList<Reservation>, qint64> reservationChangesSinceProvider;

extern const state::Provider<std::shared_ptr<ReservationSettingsRepository>> reservationSettingsRepositoryProvider;
extern const state::StreamProvider<ReservationSettings> reservationSettingsStreamProvider;
extern const state::Provider<std::shared_ptr<ReservationSettingsController>> reservationSettingsControllerProvider;

extern const state::Provider<std::shared_ptr<const KitchenReservationReportBuilder>>
    kitchenReservationReportBuilderProvider;
// Rebuilt with the restaurant, its printers and its print queue.
extern const state::Provider<std::shared_ptr<const KitchenPrintService>> kitchenPrintServiceProvider;

extern const state::Provider<std::shared_ptr<const ReservationsNotificationService>>
    reservationsNotificationServiceProvider;
extern const state::Provider<std::shared_ptr<const ReservationsShareService>> reservationsShareServiceProvider;
// The name customers know the restaurant by (trade name, then name), as far as its profile is loaded.
extern const state::Provider<QString> restaurantNameForCustomersProvider;

} // namespace reservations
