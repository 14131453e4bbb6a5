/*
 * Reads, follows and writes one settings document per restaurant. Both reading paths decode
 * through settingsOf, so a fetch and a watched snapshot give the same settings for the same data.
 * The two save methods merge a map that holds a single role's entry.
 */
#include "printer_settings_repository.h"

#include "core/session/cache_fallback_read.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/document_path.h"
#include "core/session/document_watch.h"

namespace printing {

namespace {

PrinterSettings settingsOf(const docdb::DocumentSnapshot &snapshot)
{
    return PrinterSettings::fromMap(snapshot.exists ? std::optional<docdb::Map>(snapshot.data) : std::nullopt);
}

} // namespace

PrinterSettingsRepository::PrinterSettingsRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId))
{
}

QString PrinterSettingsRepository::documentPath() const
{
    using docdb::paths::child;
    return child(child(child(QStringLiteral("restaurants"), m_restaurantId), QStringLiteral("settings")),
                 QStringLiteral("printers"));
}

QCoro::Task<PrinterSettings> PrinterSettingsRepository::fetch()
{
    // The coroutine keeps `this` only as a pointer, so the store and path are copied into locals
    // before the first suspension. The read can then finish even if the repository is destroyed
    // meanwhile.
    auto store = m_store;
    const QString path = documentPath();
    const std::optional<docdb::DocumentSnapshot> snapshot = co_await core::readKnownWithCacheFallback(*store, path);
    if (!snapshot)
        co_return PrinterSettings::empty();
    co_return settingsOf(*snapshot);
}

state::Stream<PrinterSettings> PrinterSettingsRepository::watch() const
{
    return core::watchDocument(m_store, documentPath(), &settingsOf);
}

QCoro::Task<void> PrinterSettingsRepository::saveRoleConfig(PrinterConfig config, PrinterRole role)
{
    auto store = m_store;
    const QString path = documentPath();
    docdb::Map data;
    data.insert(role.storageValue(), config.toMap());
    co_await store->merge(path, data);
}

QCoro::Task<void> PrinterSettingsRepository::saveRoleLayout(PrinterTicketLayoutConfig layout, PrinterRole role)
{
    auto store = m_store;
    const QString path = documentPath();
    docdb::Map layouts;
    layouts.insert(role.storageValue(), layout.toMap());
    // The role's map is wrapped once more, so the merge reaches the role inside "layouts" and not
    // the top-level role entry that saveRoleConfig writes.
    docdb::Map data;
    data.insert(QStringLiteral("layouts"), layouts);
    co_await store->merge(path, data);
}

} // namespace printing
