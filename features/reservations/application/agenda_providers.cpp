/*
 * Derives what the agenda shows from one controller's view state and from the reservation,
 * settings and profile streams. The controller's changes go through a stream provider, from which
 * the selected day, the status filter and the query are picked. The view state decides which
 * reservations are read; together with the restaurant profile they become the agenda data and the
 * day summary. Loading and error states of those lists pass through to the results, while the
 * profile falls back to its defaults.
 */
#include "agenda_providers.h"

#include "reservations_providers.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"

namespace reservations {

namespace {

// Carries a loading or failed source over to the new type and converts a value. The error is
// tested first, so it wins over a value held beside it. `map` runs before this returns and is not
// kept, which lets callers capture their locals by reference. Callers name both types, since the
// result type cannot be deduced from a lambda.
template <typename From, typename To>
state::AsyncValue<To> mapAsync(const state::AsyncValue<From> &source, const std::function<To(const From &)> &map)
{
    if (source.hasError())
        return state::AsyncValue<To>::error(source.error());
    if (const auto *value = source.valueOrNull())
        return state::AsyncValue<To>::data(map(*value));
    return state::AsyncValue<To>::loading();
}

// Watching the stream makes the calling provider follow each change of the view state. Until the
// stream has delivered its first value the controller is asked directly, so callers get a state at
// once and need no loading case.
ReservationsViewState currentState(state::Ref &ref)
{
    const auto state = ref.watch(reservationsViewStateProvider);
    if (const auto *value = state.valueOrNull())
        return *value;
    return ref.read(reservationsViewControllerProvider)->state();
}

} // namespace

const state::Provider<std::shared_ptr<ReservationsViewController>> reservationsViewControllerProvider(
    QStringLiteral("reservationsViewControllerProvider"), [](state::Ref &ref) {
        // The clock is read, not watched: a change there must not replace the controller, which
        // holds the selected day, the filter and the query.
        return std::make_shared<ReservationsViewController>(ref.read(core::clockProvider)->now().date());
    });

const state::StreamProvider<ReservationsViewState> reservationsViewStateProvider(
    QStringLiteral("reservationsViewStateProvider"), [](state::Ref &ref) {
        const auto controller = ref.watch(reservationsViewControllerProvider);
        // The present state is sent before the listener is added, so a new subscriber does not
        // wait for the next change. The registration holds the controller as well as the id, which
        // keeps it alive until the listener is removed.
        return state::Stream<ReservationsViewState>([controller](state::StreamSink<ReservationsViewState> sink) {
            sink.add(controller->state());
            const int id = controller->addListener([sink](const ReservationsViewState &s) { sink.add(s); });
            return docdb::ListenerRegistration([controller, id] { controller->removeListener(id); });
        });
    });

const state::Provider<QDate> selectedAgendaDayProvider(QStringLiteral("selectedAgendaDayProvider"),
                                                       [](state::Ref &ref) { return currentState(ref).selectedDay; });

const state::Provider<AgendaStatusFilter> agendaStatusFilterProvider(
    QStringLiteral("agendaStatusFilterProvider"), [](state::Ref &ref) { return currentState(ref).statusFilter; });

const state::Provider<QString> reservationsSearchQueryProvider(
    QStringLiteral("reservationsSearchQueryProvider"), [](state::Ref &ref) { return currentState(ref).searchQuery; });

const state::Provider<restaurant::RestaurantProfile> agendaRestaurantProfileProvider(
    QStringLiteral("agendaRestaurantProfileProvider"), [](state::Ref &ref) {
        const auto profile = ref.watch(restaurant::restaurantProfileStreamProvider);
        if (const auto *value = profile.valueOrNull())
            return *value;
        return restaurant::RestaurantProfile::defaults();
    });

const state::Provider<state::AsyncValue<ReservationAgendaData>> reservationAgendaDataProvider(
    QStringLiteral("reservationAgendaDataProvider"), [](state::Ref &ref) {
        // The list that is not needed is not watched. A query of spaces alone counts as no search,
        // and one day is asked for as a range that starts and ends on it.
        const auto viewState = currentState(ref);
        // A search looks through every reservation; otherwise the selected day is read alone.
        const auto list = viewState.searchQuery.trimmed().isEmpty()
                              ? ref.watch(reservationsOfDaysProvider({viewState.selectedDay, viewState.selectedDay}))
                              : ref.watch(reservationsStreamProvider);
        const auto profile = ref.watch(agendaRestaurantProfileProvider);
        return mapAsync<QList<Reservation>, ReservationAgendaData>(list, [&](const QList<Reservation> &all) {
            return ReservationAgendaData::build(all, viewState, profile);
        });
    });

const state::Provider<state::AsyncValue<QList<Reservation>>> allReservationsForSelectedDayProvider(
    QStringLiteral("allReservationsForSelectedDayProvider"), [](state::Ref &ref) {
        const QDate day = ref.watch(selectedAgendaDayProvider);
        const auto list = ref.watch(reservationsOfDaysProvider({day, day}));
        return mapAsync<QList<Reservation>, QList<Reservation>>(list, [&](const QList<Reservation> &all) {
            QList<Reservation> ofDay;
            for (const auto &r : all) {
                // The day is the local one: with a clock two hours ahead of UTC, a reservation at
                // 22:30 UTC on 4 August belongs to 5 August.
                if (r.reservedAt.toLocalTime().date() == day)
                    ofDay.append(r);
            }
            return sortReservationsChronologically(std::move(ofDay));
        });
    });

const state::Provider<state::AsyncValue<ReservationDaySummary>> reservationDaySummaryProvider(
    QStringLiteral("reservationDaySummaryProvider"), [](state::Ref &ref) {
        // Starts from the day's whole list, so neither the status filter nor a search changes
        // which reservations are handed over.
        const auto ofDay = ref.watch(allReservationsForSelectedDayProvider);
        const auto profile = ref.watch(agendaRestaurantProfileProvider);
        return mapAsync<QList<Reservation>, ReservationDaySummary>(ofDay, [&](const QList<Reservation> &list) {
            return ReservationDaySummary::fromReservations(list, profile);
        });
    });

const state::Provider<state::AsyncValue<ReservationUiSettings>> reservationUiSettingsProvider(
    QStringLiteral("reservationUiSettingsProvider"), [](state::Ref &ref) {
        const auto settings = ref.watch(reservationSettingsStreamProvider);
        return mapAsync<ReservationSettings, ReservationUiSettings>(settings, &ReservationUiSettings::fromDomain);
    });

// Takes a snapshot and subscribes to nothing. While the agenda data has no value, the day's list
// is searched even if a query is set; with neither list there, or an unknown id, the result is
// empty. `shown` points into `data` or `ofDay`, so both must stay in scope until the loop ends.
std::optional<Reservation> findShownReservation(state::ProviderContainer &container, const QString &reservationId)
{
    const auto data = container.read(reservationAgendaDataProvider);
    const auto *agenda = data.valueOrNull();
    const auto ofDay = container.read(allReservationsForSelectedDayProvider);
    const auto *shown = agenda && agenda->isSearchActive() ? &agenda->searchResults : ofDay.valueOrNull();
    if (shown) {
        for (const auto &r : *shown) {
            if (r.id == reservationId)
                return r;
        }
    }
    return std::nullopt;
}

} // namespace reservations
