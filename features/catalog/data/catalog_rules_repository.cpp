/*
 * Reads, watches and saves one settings document per restaurant. Both watch and fetch pass a
 * snapshot through documentData and then CatalogRules::fromMap, so stored rules are read the same
 * way in each. Saving goes the other way, from rules to a map that is merged into the document.
 */
#include "catalog_rules_repository.h"

#include "catalog_repository.h"

#include "core/session/cache_fallback_read.h"
#include "platform/docdb/document_path.h"
#include "core/session/document_watch.h"

namespace catalog {

namespace {

std::optional<docdb::Map> documentData(const docdb::DocumentSnapshot &snapshot)
{
    // An absent document becomes nullopt, which keeps it distinct from one that exists with no
    // fields.
    return snapshot.exists ? std::optional<docdb::Map>(snapshot.data) : std::nullopt;
}

} // namespace

CatalogRulesRepository::CatalogRulesRepository(std::shared_ptr<docdb::DocumentStore> store,
                                               const std::optional<QString> &restaurantId, Clock clock)
    : m_store(std::move(store)),
      m_restaurantId(restaurantId ? restaurantId->trimmed() : QString()),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

QString CatalogRulesRepository::documentPath() const
{
    using docdb::paths::child;
    return child(child(child(QStringLiteral("restaurants"), m_restaurantId), QStringLiteral("settings")),
                 QStringLiteral("catalog_rules"));
}

state::Stream<CatalogRules> CatalogRulesRepository::watch() const
{
    return core::watchDocument(m_store, documentPath(), [](const docdb::DocumentSnapshot &snapshot) {
        return CatalogRules::fromMap(documentData(snapshot));
    });
}

QCoro::Task<CatalogRules> CatalogRulesRepository::fetch()
{
    auto store = m_store;
    const QString path = documentPath();
    const std::optional<docdb::DocumentSnapshot> snapshot = co_await core::readKnownWithCacheFallback(*store, path);
    // No snapshot at all differs from a snapshot of a missing document, which goes through fromMap
    // below.
    if (!snapshot)
        co_return CatalogRules::defaults;
    co_return CatalogRules::fromMap(documentData(*snapshot));
}

QCoro::Task<void> CatalogRulesRepository::save(CatalogRules rules)
{
    auto store = m_store;
    const QString path = documentPath();
    // The clock is read before the await, so the time is that of the call.
    const auto data = rules.toMap(m_clock());
    co_await store->merge(path, data);
}

} // namespace catalog
