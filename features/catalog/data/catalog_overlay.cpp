/*
 * Lays local changes that the store has not yet confirmed over the stored documents, so lists show
 * an edit at once. Writers set a pending copy or a deletion mark, and clear it again to undo; both
 * steps can wake the listeners through emitLocalChange. Readers pass a snapshot to one of the
 * FromSnapshot methods, and the list versions also drop overlay entries that the stored data has
 * caught up with. Within its collection an id is held as a pending copy or as a deletion mark, not
 * as both.
 */
#include "catalog_overlay.h"

#include "features/catalog/data/catalog_sorting.h"

#include <QTimer>

namespace catalog {

namespace {

// The shared merge steps; pending copies and deleted ids of one collection.
template <typename T>
QList<T> mergeDocuments(const QList<docdb::DocumentSnapshot> &docs, QHash<QString, T> &pending, QSet<QString> &deleted)
{
    // Keyed by id, so a pending copy replaces its stored version instead of appearing beside it.
    QHash<QString, T> result;
    for (const auto &doc : docs) {
        const QString id = doc.id();
        const T stored = T::fromMap(id, doc.data);
        const auto it = pending.find(id);
        // The stored document is at least as recent as the local copy, so the copy has done its
        // work and is dropped for good.
        if (it != pending.end() && CatalogOverlay::remoteTimestampWins(it->updatedAt, stored.updatedAt))
            pending.erase(it);
        // The deletion has reached the store, so the local mark is no longer needed. A mark whose
        // document still reads as live stays and hides it below.
        if (stored.isDeleted)
            deleted.remove(id);
        else
            result.insert(id, stored);
    }
    for (const auto &id : std::as_const(deleted))
        result.remove(id);
    // Inserted last, so the remaining copies override stored values, and a new entry with no
    // document in the snapshot yet still appears.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        result.insert(it.key(), it.value());
    return result.values();
}

} // namespace

// Notifies listeners from the event loop, not inside the caller, so the overlay change is complete
// before any of them reads it. The ids are taken now: a listener added before the timer fires is
// not called for this change.
void CatalogOverlay::emitLocalChange()
{
    if (m_closed || m_localChangeListeners.empty())
        return;
    QList<quint64> ids;
    for (const auto &entry : m_localChangeListeners)
        ids.append(entry.first);
    // The weak pointer lets the overlay be destroyed while the call is queued. It needs an overlay
    // owned by a shared_ptr; otherwise the lock fails and nobody is notified.
    QTimer::singleShot(0, [weak = weak_from_this(), ids] {
        const auto self = weak.lock();
        if (!self)
            return;
        for (const auto id : ids) {
            // Checked before each listener, because the previous one may have closed the overlay.
            if (self->m_closed)
                return;
            const auto it = self->m_localChangeListeners.find(id);
            if (it == self->m_localChangeListeners.end())
                continue;
            // A copy: the listener may cancel itself.
            const auto listener = it->second;
            listener();
        }
    });
}

// After close() the listener is not stored and an empty registration is returned. Otherwise the
// registration removes the listener by id and, holding only a weak pointer, may outlive the
// overlay.
docdb::ListenerRegistration CatalogOverlay::subscribeLocalChanges(std::function<void()> listener)
{
    if (m_closed)
        return {};
    const quint64 id = m_nextListenerId++;
    m_localChangeListeners.emplace(id, std::move(listener));
    return docdb::ListenerRegistration([weak = weak_from_this(), id] {
        if (const auto self = weak.lock())
            self->m_localChangeListeners.erase(id);
    });
}

void CatalogOverlay::close()
{
    m_closed = true;
    m_localChangeListeners.clear();
}

// Also lifts a deletion mark on the same id, which would otherwise remain beside the new copy.
// Passing notify as false lets a caller group several changes under one notification.
void CatalogOverlay::setPendingCategory(const CatalogCategory &category, bool notify)
{
    m_pendingCategories.insert(category.id, category);
    m_pendingDeletedCategoryIds.remove(category.id);
    if (notify)
        emitLocalChange();
}

void CatalogOverlay::clearPendingCategory(const QString &categoryId, bool notify)
{
    m_pendingCategories.remove(categoryId);
    if (notify)
        emitLocalChange();
}

// Drops the pending copy first: mergeDocuments adds copies after it applies the marks, so a copy
// left here would bring the category back.
void CatalogOverlay::markPendingCategoryDeleted(const QString &categoryId)
{
    m_pendingCategories.remove(categoryId);
    m_pendingDeletedCategoryIds.insert(categoryId);
    emitLocalChange();
}

void CatalogOverlay::clearPendingCategoryDeleted(const QString &categoryId)
{
    m_pendingDeletedCategoryIds.remove(categoryId);
    emitLocalChange();
}

void CatalogOverlay::setPendingItem(const CatalogItem &item, bool notify)
{
    m_pendingItemsByCategory[item.categoryId].insert(item.id, item);
    const auto deleted = m_pendingDeletedItemIdsByCategory.find(item.categoryId);
    // Sets left empty are erased, so the outer hash keeps no entry for a category without marks.
    if (deleted != m_pendingDeletedItemIdsByCategory.end()) {
        deleted->remove(item.id);
        if (deleted->isEmpty())
            m_pendingDeletedItemIdsByCategory.erase(deleted);
    }
    if (notify)
        emitLocalChange();
}

void CatalogOverlay::clearPendingItem(const QString &categoryId, const QString &itemId, bool notify)
{
    const auto pending = m_pendingItemsByCategory.find(categoryId);
    if (pending != m_pendingItemsByCategory.end()) {
        pending->remove(itemId);
        if (pending->isEmpty())
            m_pendingItemsByCategory.erase(pending);
    }
    if (notify)
        emitLocalChange();
}

void CatalogOverlay::markPendingItemDeleted(const QString &categoryId, const QString &itemId)
{
    const auto pending = m_pendingItemsByCategory.find(categoryId);
    if (pending != m_pendingItemsByCategory.end())
        pending->remove(itemId);
    // Creates the category's set on first use. A pending hash emptied just above is left in place;
    // the next itemsFromSnapshot for the category removes it.
    m_pendingDeletedItemIdsByCategory[categoryId].insert(itemId);
    emitLocalChange();
}

void CatalogOverlay::clearPendingItemDeleted(const QString &categoryId, const QString &itemId)
{
    const auto deleted = m_pendingDeletedItemIdsByCategory.find(categoryId);
    if (deleted != m_pendingDeletedItemIdsByCategory.end()) {
        deleted->remove(itemId);
        if (deleted->isEmpty())
            m_pendingDeletedItemIdsByCategory.erase(deleted);
    }
    emitLocalChange();
}

QList<CatalogCategory> CatalogOverlay::categoriesFromSnapshot(const QList<docdb::DocumentSnapshot> &docs)
{
    return sortCategories(mergeDocuments(docs, m_pendingCategories, m_pendingDeletedCategoryIds));
}

QList<CatalogItem> CatalogOverlay::itemsFromSnapshot(const QString &categoryId,
                                                     const QList<docdb::DocumentSnapshot> &docs)
{
    // operator[] creates missing entries so the merge can edit both containers in place. The empty
    // ones are removed afterwards, and only after their last use, since removal invalidates the
    // reference.
    auto &pending = m_pendingItemsByCategory[categoryId];
    auto &deleted = m_pendingDeletedItemIdsByCategory[categoryId];
    auto items = mergeDocuments(docs, pending, deleted);
    if (deleted.isEmpty())
        m_pendingDeletedItemIdsByCategory.remove(categoryId);
    if (pending.isEmpty())
        m_pendingItemsByCategory.remove(categoryId);
    return sortItems(std::move(items));
}

// Single-category lookup in order of precedence: deletion mark, pending copy, stored document.
// Being const, it retires no overlay entries.
std::optional<CatalogCategory> CatalogOverlay::categoryFromSnapshot(
    const QString &categoryId, const std::optional<docdb::DocumentSnapshot> &snapshot) const
{
    if (m_pendingDeletedCategoryIds.contains(categoryId))
        return std::nullopt;
    if (const auto it = m_pendingCategories.constFind(categoryId); it != m_pendingCategories.cend())
        return *it;
    if (!snapshot || !snapshot->exists)
        return std::nullopt;
    auto stored = CatalogCategory::fromMap(categoryId, snapshot->data);
    if (stored.isDeleted)
        return std::nullopt;
    return stored;
}

// Decides whether a stored document replaces the pending copy; a tie goes to the store. With a
// copy stamped 10:00:05, a document from 10:00:04 loses, while one from 10:00:05 or later wins. A
// copy without a timestamp yields to any stored document, and a dated copy outlasts a document
// without one.
bool CatalogOverlay::remoteTimestampWins(const std::optional<QDateTime> &pendingUpdatedAt,
                                         const std::optional<QDateTime> &storedUpdatedAt)
{
    if (!pendingUpdatedAt)
        return true;
    if (!storedUpdatedAt)
        return false;
    return !(*storedUpdatedAt < *pendingUpdatedAt);
}

} // namespace catalog
