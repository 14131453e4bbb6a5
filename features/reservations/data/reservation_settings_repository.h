#pragma once

#include "features/reservations/domain/reservation_settings.h"

#include "core/time/clock.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace reservations {

// restaurants/{rid}/settings/reservations.
class ReservationSettingsRepository {
public:
    ReservationSettingsRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                                  std::shared_ptr<const core::Clock> clock);

    // One value per snapshot, metadata changes included; a missing document reads as the defaults.
    state::Stream<ReservationSettings> watch() const;
    // Merges every key, updatedAt the device's local time.
    QCoro::Task<void> save(ReservationSettings settings) const;

private:
    QString documentPath() const;

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    std::shared_ptr<const core::Clock> m_clock;
};

} // namespace reservations
