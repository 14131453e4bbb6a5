#pragma once

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"

#include "platform/docdb/listener_registration.h"
#include "platform/docdb/snapshot.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace catalog {

// This device's catalog writes not yet seen back from the store, and the
// local-change events that make the lists show them at once. Shared by the
// repository and its live lists, so a list outliving its repository stays safe.
class CatalogOverlay : public std::enable_shared_from_this<CatalogOverlay> {
public:
    // Adds an event delivered in a later turn of the event loop; lost when nobody listens.
    void emitLocalChange();
    docdb::ListenerRegistration subscribeLocalChanges(std::function<void()> listener);
    void close();

    void setPendingCategory(const CatalogCategory &category, bool notify = true);
    void clearPendingCategory(const QString &categoryId, bool notify = true);
    void markPendingCategoryDeleted(const QString &categoryId);
    void clearPendingCategoryDeleted(const QString &categoryId);

    void setPendingItem(const CatalogItem &item, bool notify = true);
    void clearPendingItem(const QString &categoryId, const QString &itemId, bool notify = true);
    void markPendingItemDeleted(const QString &categoryId, const QString &itemId);
    void clearPendingItemDeleted(const QString &categoryId, const QString &itemId);

    // Merges of stored documents with the overlay; they retire pending entries
    // the store has caught up with. Throw CatalogReadError on an unreadable document.
    QList<CatalogCategory> categoriesFromSnapshot(const QList<docdb::DocumentSnapshot> &docs);
    QList<CatalogItem> itemsFromSnapshot(const QString &categoryId, const QList<docdb::DocumentSnapshot> &docs);
    std::optional<CatalogCategory> categoryFromSnapshot(const QString &categoryId,
                                                        const std::optional<docdb::DocumentSnapshot> &snapshot) const;

    // The stored copy replaces the pending one unless it is strictly older.
    static bool remoteTimestampWins(const std::optional<QDateTime> &pendingUpdatedAt,
                                    const std::optional<QDateTime> &storedUpdatedAt);

private:
    QHash<QString, CatalogCategory> m_pendingCategories;
    QSet<QString> m_pendingDeletedCategoryIds;
    QHash<QString, QHash<QString, CatalogItem>> m_pendingItemsByCategory;
    QHash<QString, QSet<QString>> m_pendingDeletedItemIdsByCategory;

    std::map<quint64, std::function<void()>> m_localChangeListeners;
    quint64 m_nextListenerId = 0;
    bool m_closed = false;
};

} // namespace catalog
