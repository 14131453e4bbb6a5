/*
 * Fills the agenda body in one of two ways. A query that is not blank searches the whole list
 * under the status filter and leaves the day lists empty; otherwise the selected local day is
 * filtered, sorted and split by service.
 */
#include "reservation_agenda_data.h"

namespace reservations {

ReservationAgendaData ReservationAgendaData::build(const QList<Reservation> &all, const ReservationsViewState &state,
                                                   const restaurant::RestaurantProfile &profile)
{
    // The query is kept untrimmed; isSearchActive trims it as the branch below does, so both agree
    // on the mode.
    ReservationAgendaData data{state.searchQuery};
    const QString query = state.searchQuery.trimmed();
    if (!query.isEmpty()) {
        const ReservationSearch search(query);
        for (const auto &r : all) {
            if (matchesReservationFilter(r, state.statusFilter) && search.matches(r))
                data.searchResults.append(r);
        }
        data.searchResults = sortReservationsChronologically(std::move(data.searchResults));
        return data;
    }
    for (const auto &r : all) {
        if (r.reservedAt.toLocalTime().date() == state.selectedDay && matchesReservationFilter(r, state.statusFilter))
            data.dayReservations.append(r);
    }
    data.dayReservations = sortReservationsChronologically(std::move(data.dayReservations));
    // The source is already sorted, so each service list is too. Overlapping service ranges put a
    // reservation in both lists.
    for (const auto &r : data.dayReservations) {
        const bool lunch = isLunchService(r.reservedAt, profile);
        const bool dinner = isDinnerService(r.reservedAt, profile);
        if (lunch)
            data.lunch.append(r);
        if (dinner)
            data.dinner.append(r);
        if (!lunch && !dinner)
            data.other.append(r);
    }
    return data;
}

} // namespace reservations
