#pragma once

#include "reservations_view_controller.h"

#include "features/reservations/domain/reservation_agenda_data.h"
#include "features/reservations/domain/reservation_day_summary.h"
#include "features/reservations/domain/reservation_ui_settings.h"

#include "platform/state/async_value.h"
#include "platform/state/provider.h"

#include <memory>
#include <optional>

namespace state {
class ProviderContainer;
}

namespace reservations {

// Created once with today's date; the agenda's state outlives its page.
extern const state::Provider<std::shared_ptr<ReservationsViewController>> reservationsViewControllerProvider;
extern const state::StreamProvider<ReservationsViewState> reservationsViewStateProvider;
extern const state::Provider<QDate> selectedAgendaDayProvider;
extern const state::Provider<AgendaStatusFilter> agendaStatusFilterProvider;
extern const state::Provider<QString> reservationsSearchQueryProvider;
// The profile whose opening hours split the day; the defaults while it loads or failed.
extern const state::Provider<restaurant::RestaurantProfile> agendaRestaurantProfileProvider;
extern const state::Provider<state::AsyncValue<ReservationAgendaData>> reservationAgendaDataProvider;
extern const state::Provider<state::AsyncValue<QList<Reservation>>> allReservationsForSelectedDayProvider;
extern const state::Provider<state::AsyncValue<ReservationDaySummary>> reservationDaySummaryProvider;
extern const state::Provider<state::AsyncValue<ReservationUiSettings>> reservationUiSettingsProvider;

// The reservation of that id among those the agenda shows: the search's answers while a
// search runs, the selected day's (every status) otherwise.
std::optional<Reservation> findShownReservation(state::ProviderContainer &container, const QString &reservationId);

} // namespace reservations
