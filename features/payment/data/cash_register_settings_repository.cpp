#include "cash_register_settings_repository.h"

#include "core/session/cache_fallback_read.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/document_path.h"
#include "core/session/document_watch.h"

namespace payment {

namespace {

CashRegisterSettings settingsOf(const docdb::DocumentSnapshot &snapshot)
{
    return CashRegisterSettings::fromMap(snapshot.exists ? std::optional<docdb::Map>(snapshot.data) : std::nullopt);
}

} // namespace

CashRegisterSettingsRepository::CashRegisterSettingsRepository(std::shared_ptr<docdb::DocumentStore> store,
                                                               QString restaurantId)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId))
{
}

QString CashRegisterSettingsRepository::documentPath() const
{
    using docdb::paths::child;
    return child(child(child(QStringLiteral("restaurants"), m_restaurantId), QStringLiteral("settings")),
                 QStringLiteral("cash_register"));
}

state::Stream<CashRegisterSettings> CashRegisterSettingsRepository::watch() const
{
    return core::watchDocument(m_store, documentPath(), &settingsOf);
}

QCoro::Task<CashRegisterSettings> CashRegisterSettingsRepository::fetch()
{
    auto store = m_store;
    const QString path = documentPath();
    const std::optional<docdb::DocumentSnapshot> snapshot = co_await core::readKnownWithCacheFallback(*store, path);
    if (!snapshot)
        co_return CashRegisterSettings::defaults();
    co_return settingsOf(*snapshot);
}

QCoro::Task<void> CashRegisterSettingsRepository::save(CashRegisterSettings settings)
{
    auto store = m_store;
    const QString path = documentPath();
    co_await store->merge(path, settings.toMap());
}

} // namespace payment
