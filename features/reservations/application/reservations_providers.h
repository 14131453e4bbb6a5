#pragma once

#include "reservation_settings_controller.h"
#include "reservations_notification_service.h"
#include "reservations_share_service.h"

#include "features/reservations/data/reservation_settings_repository.h"
#include "features/reservations/data/reservations_repository.h"

#include "platform/state/provider.h"

#include <memory>

namespace reservations {

// Every write of reservations goes through it; rebuilt when the store, the restaurant or
// the session changes.
extern const state::Provider<std::shared_ptr<ReservationsRepository>> reservationsRepositoryProvider;
// The live list; one empty list unless the session is ready with an active restaurant.
extern const state::StreamProvider<QList<Reservation>> reservationsStreamProvider;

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
