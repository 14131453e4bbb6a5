#pragma once

#include "features/catalog/domain/catalog_rules.h"

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace catalog {

// The restaurant's catalog rules document: restaurants/{restaurantId}/settings/catalog_rules.
class CatalogRulesRepository {
public:
    using Clock = std::function<QDateTime()>;

    // A null or blank id names no restaurant: every path under it is refused.
    explicit CatalogRulesRepository(std::shared_ptr<docdb::DocumentStore> store,
                                    const std::optional<QString> &restaurantId = std::nullopt, Clock clock = {});

    const QString &restaurantId() const { return m_restaurantId; }
    QString documentPath() const;

    // One value per snapshot, pending-write changes included; a missing document gives the defaults.
    state::Stream<CatalogRules> watch() const;
    // Falls back to the cache; the defaults when the cache cannot answer either.
    QCoro::Task<CatalogRules> fetch();
    // Merges every value, so other keys of the document stay.
    QCoro::Task<void> save(CatalogRules rules);

private:
    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    Clock m_clock;
};

} // namespace catalog
