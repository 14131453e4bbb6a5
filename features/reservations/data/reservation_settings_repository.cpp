/*
 * Reads and writes the reservation settings of one restaurant, kept in a single document. watch()
 * turns each snapshot into a ReservationSettings and save() merges one back; both take their
 * address from documentPath(), so what is saved comes back through the stream.
 */
#include "reservation_settings_repository.h"

#include "platform/docdb/document_path.h"
#include "core/session/document_watch.h"

namespace reservations {

ReservationSettingsRepository::ReservationSettingsRepository(std::shared_ptr<docdb::DocumentStore> store,
                                                             QString restaurantId,
                                                             std::shared_ptr<const core::Clock> clock)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId)), m_clock(std::move(clock))
{
}

QString ReservationSettingsRepository::documentPath() const
{
    using docdb::paths::child;
    return child(child(child(QStringLiteral("restaurants"), m_restaurantId), QStringLiteral("settings")),
                 QStringLiteral("reservations"));
}

state::Stream<ReservationSettings> ReservationSettingsRepository::watch() const
{
    // The stream receives the shared store and a lambda that captures nothing, so it does not
    // refer back to this object.
    return core::watchDocument(m_store, documentPath(), [](const docdb::DocumentSnapshot &snapshot) {
        return ReservationSettings::fromMap(snapshot.data);
    });
}

QCoro::Task<void> ReservationSettingsRepository::save(ReservationSettings settings) const
{
    co_await m_store->merge(documentPath(), settings.toMap(m_clock->now()));
}

} // namespace reservations
