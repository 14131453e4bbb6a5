#pragma once

#include "features/reservations/application/reservations_providers.h"

#include "platform/state/provider_container.h"
#include "platform/state/stream.h"

namespace reservationstest {

// Tests that give the whole list by hand get every range of days read from it, as the store
// would answer (a loading or failed list passes as it is).
inline void readDaysFromTheWholeList(state::ProviderContainer &container)
{
    using reservations::Reservation;
    container.overrideWith(reservations::reservationsOfDaysProvider,
                           [](state::Ref &ref, const reservations::ReservationDays &days) {
                               const auto whole = ref.watch(reservations::reservationsStreamProvider);
                               if (whole.hasError())
                                   return state::Stream<QList<Reservation>>::error(whole.error());
                               if (!whole.hasValue())
                                   return state::Stream<QList<Reservation>>([](auto) { return docdb::ListenerRegistration(); });
                               QList<Reservation> shown;
                               for (const auto &r : whole.value()) {
                                   const QDate day = r.reservedAt.toLocalTime().date();
                                   if (day >= days.first && (!days.last.isValid() || day <= days.last))
                                       shown.append(r);
                               }
                               return state::Stream<QList<Reservation>>::value(shown);
                           });
}

} // namespace reservationstest
