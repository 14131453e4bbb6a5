#include "reservation_settings_repository.h"

#include "platform/docdb/document_path.h"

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
    return state::Stream<ReservationSettings>([store = m_store, path = documentPath()](
                                                  state::StreamSink<ReservationSettings> sink) {
        auto onSnapshot = [sink](const docdb::DocumentSnapshot &snapshot) {
            try {
                sink.add(ReservationSettings::fromMap(snapshot.data));
            } catch (...) {
                sink.addError(std::current_exception());
            }
        };
        auto onError = [sink](const docdb::CloudError &error) { sink.addError(error); };
        return store->listenDocument(path, docdb::ListenOptions{.includeMetadataChanges = true}, onSnapshot, onError);
    });
}

QCoro::Task<void> ReservationSettingsRepository::save(ReservationSettings settings) const
{
    co_await m_store->merge(documentPath(), settings.toMap(m_clock->now()));
}

} // namespace reservations
