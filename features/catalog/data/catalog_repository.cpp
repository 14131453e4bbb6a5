/*
 * Reads and writes a restaurant's categories and items, passing what it reads through a shared
 * overlay of local changes. A write first builds its path and data, then records the change in the
 * overlay, then awaits the store; if the store throws, the overlay entry is cleared and the error
 * goes on to the caller. After success the entry stays, and a later merge of stored documents
 * retires it. Live lists and fetches use the same overlay merges, so both show pending changes.
 * Streams and coroutines hold their own shared pointers to store and overlay.
 */
#include "catalog_repository.h"

#include "catalog_overlay.h"
#include "catalog_sorting.h"

#include "core/format/iso_date_time.h"
#include "core/session/cache_fallback_read.h"
#include "platform/docdb/document_path.h"

#include <QDebug>

namespace catalog {

namespace {

// Also delivers snapshots in which only the metadata changed, so the merge runs again then and not
// just when fields differ.
const docdb::ListenOptions withMetadata{.includeMetadataChanges = true};

docdb::Query collection(const QString &path)
{
    docdb::Query query;
    query.collectionPath = path;
    return query;
}

// The fields are written with merge, so the rest of the document stays. Setting hasCustomOrder
// matters as much as the position: sorting ignores displayOrder while no entry in the list has
// that flag.
docdb::Map displayOrderFields(int position, const QDateTime &stamp)
{
    return {
        {QStringLiteral("displayOrder"), position},
        {QStringLiteral("hasCustomOrder"), true},
        {QStringLiteral("updatedAt"), core::toLocalIsoText(stamp)},
    };
}

// The pair sits behind a shared pointer so that copies of the closure refer to the same two
// registrations. Removing the joined registration ends both.
docdb::ListenerRegistration joinRegistrations(docdb::ListenerRegistration first, docdb::ListenerRegistration second)
{
    auto both = std::make_shared<std::pair<docdb::ListenerRegistration, docdb::ListenerRegistration>>(
        std::move(first), std::move(second));
    return docdb::ListenerRegistration([both] {
        both->first.remove();
        both->second.remove();
    });
}

// A live list over one collection: each snapshot and each local change emits
// the merge; local changes wait for the first snapshot.
template <typename T, typename MakePath, typename Merge>
state::Stream<QList<T>> watchCollection(std::shared_ptr<docdb::DocumentStore> store,
                                        std::shared_ptr<CatalogOverlay> overlay, MakePath makePath, Merge merge)
{
    // The path is built before the stream exists, so makePath may capture references to the
    // caller's arguments. The stream's lambda keeps just the finished string.
    QString collectionPath;
    try {
        collectionPath = makePath();
    } catch (...) {
        // An id that cannot name a document fails the stream, not its caller.
        return state::Stream<QList<T>>::error(std::current_exception());
    }
    return state::Stream<QList<T>>([store, overlay, collectionPath, merge](state::StreamSink<QList<T>> sink) {
        // Shared by the callbacks below: the snapshot handler stores into it, and a local change
        // merges the same documents again without asking the store.
        auto latest = std::make_shared<std::optional<docdb::QuerySnapshot>>();
        auto emitMerge = [overlay, latest, sink, merge] {
            // Without a first snapshot the stored entries are unknown, and a merge would show a
            // list made of pending entries alone.
            if (!*latest || sink.isClosed())
                return;
            try {
                sink.add(merge(*overlay, (*latest)->docs));
            } catch (const std::exception &error) {
                // The list keeps its last value until a later snapshot reads.
                qWarning() << "Catalog list not updated:" << error.what();
            }
        };
        auto onSnapshot = [latest, emitMerge](const docdb::QuerySnapshot &snapshot) {
            *latest = snapshot;
            emitMerge();
        };
        auto onError = [sink](const docdb::CloudError &error) { sink.addError(error); };
        auto local = overlay->subscribeLocalChanges(emitMerge);
        auto remote = store->listenQuery(collection(collectionPath), withMetadata, onSnapshot, onError);
        return joinRegistrations(std::move(remote), std::move(local));
    });
}

} // namespace

// An absent id becomes an empty string, as does one of spaces only. Nothing is checked here; the
// refusal comes when a path is built. An empty clock is replaced by the system time, so now() can
// call it without a test.
CatalogRepository::CatalogRepository(std::shared_ptr<docdb::DocumentStore> store,
                                     const std::optional<QString> &restaurantId, Clock clock)
    : m_store(std::move(store)),
      m_restaurantId(restaurantId ? restaurantId->trimmed() : QString()),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      m_overlay(std::make_shared<CatalogOverlay>())
{
}

CatalogRepository::~CatalogRepository()
{
    dispose();
}

void CatalogRepository::dispose()
{
    // Live lists own the overlay too, so dropping this object's pointer would not stop their
    // events; it has to be closed explicitly.
    m_overlay->close();
}

QString CatalogRepository::categoriesPath() const
{
    return docdb::paths::child(docdb::paths::child(QStringLiteral("restaurants"), m_restaurantId),
                               QStringLiteral("catalog_categories"));
}

QString CatalogRepository::categoryPath(const QString &categoryId) const
{
    return docdb::paths::child(categoriesPath(), categoryId);
}

QString CatalogRepository::itemsPath(const QString &categoryId) const
{
    return docdb::paths::child(categoryPath(categoryId), QStringLiteral("items"));
}

// Each path helper extends the one above it. Item i1 in category c1 of restaurant r1 gives
// restaurants/r1/catalog_categories/c1/items/i1.
QString CatalogRepository::itemPath(const QString &categoryId, const QString &itemId) const
{
    return docdb::paths::child(itemsPath(categoryId), itemId);
}

QDateTime CatalogRepository::now() const
{
    return m_clock();
}

// Marks the document instead of removing it. The fields are merged in, so the entry's other data
// stays stored, and isDeleted is the flag categoryContainsActiveOrArchivedItems tests.
docdb::Map CatalogRepository::softDeleteFields(const QString &deletedBy) const
{
    return {
        {QStringLiteral("isDeleted"), true},
        {QStringLiteral("deletedAt"), core::toLocalIsoText(now())},
        {QStringLiteral("deletedBy"), deletedBy},
        {QStringLiteral("updatedAt"), core::toLocalIsoText(now())},
    };
}

QList<CatalogCategory> CatalogRepository::sortCategories(QList<CatalogCategory> categories)
{
    // The qualifier selects the free function; the bare name would find this member and recurse
    // without end.
    return catalog::sortCategories(std::move(categories));
}

QList<CatalogItem> CatalogRepository::sortItems(QList<CatalogItem> items)
{
    return catalog::sortItems(std::move(items));
}

state::Stream<QList<CatalogCategory>> CatalogRepository::watchCategories() const
{
    return watchCollection<CatalogCategory>(
        m_store, m_overlay, [this] { return categoriesPath(); },
        [](CatalogOverlay &overlay, const QList<docdb::DocumentSnapshot> &docs) {
            return overlay.categoriesFromSnapshot(docs);
        });
}

state::Stream<QList<CatalogItem>> CatalogRepository::watchItems(const QString &categoryId) const
{
    // The path lambda may hold categoryId by reference because watchCollection calls it before
    // returning. The merge lambda lives on in the stream and so needs its own copy.
    return watchCollection<CatalogItem>(
        m_store, m_overlay, [this, &categoryId] { return itemsPath(categoryId); },
        [categoryId](CatalogOverlay &overlay, const QList<docdb::DocumentSnapshot> &docs) {
            return overlay.itemsFromSnapshot(categoryId, docs);
        });
}

state::Stream<std::optional<CatalogCategory>> CatalogRepository::watchCategory(const QString &categoryId) const
{
    using Value = std::optional<CatalogCategory>;
    QString path;
    try {
        path = categoryPath(categoryId);
    } catch (...) {
        return state::Stream<Value>::error(std::current_exception());
    }
    // Captures the shared pointers and not the repository, so the stream does not depend on this
    // object's lifetime.
    return state::Stream<Value>([store = m_store, overlay = m_overlay, categoryId, path](state::StreamSink<Value> sink) {
        auto latest = std::make_shared<std::optional<docdb::DocumentSnapshot>>();
        // Emits at local changes even before the first snapshot.
        auto emitValue = [overlay, latest, sink, categoryId] {
            if (sink.isClosed())
                return;
            try {
                // Before the first snapshot latest is empty and is passed on as such, leaving the
                // overlay to answer from its pending entries.
                sink.add(overlay->categoryFromSnapshot(categoryId, *latest));
            } catch (const std::exception &error) {
                qWarning() << "Catalog category not updated:" << error.what();
            }
        };
        auto onSnapshot = [latest, emitValue](const docdb::DocumentSnapshot &snapshot) {
            *latest = snapshot;
            emitValue();
        };
        auto onError = [sink](const docdb::CloudError &error) { sink.addError(error); };
        auto local = overlay->subscribeLocalChanges(emitValue);
        auto remote = store->listenDocument(path, withMetadata, onSnapshot, onError);
        return joinRegistrations(std::move(remote), std::move(local));
    });
}

QCoro::Task<QList<CatalogCategory>> CatalogRepository::fetchCategories()
{
    // Local copies of the pointers keep store and overlay alive across the await, even if the
    // repository is destroyed meanwhile. The other coroutines here do the same.
    auto store = m_store;
    auto overlay = m_overlay;
    const docdb::Query query = collection(categoriesPath());
    const auto snapshot = co_await core::readWithCacheFallback(*store, query);
    co_return overlay->categoriesFromSnapshot(snapshot.docs);
}

QCoro::Task<QList<CatalogItem>> CatalogRepository::fetchItems(QString categoryId)
{
    auto store = m_store;
    auto overlay = m_overlay;
    const docdb::Query query = collection(itemsPath(categoryId));
    const auto snapshot = co_await core::readWithCacheFallback(*store, query);
    // The merge may also retire pending items the store has caught up with, so a fetch can change
    // the overlay that the live lists read.
    co_return overlay->itemsFromSnapshot(categoryId, snapshot.docs);
}

// Asks the store directly, with neither the cache fall-back nor the overlay, so a failed query
// throws instead of giving an answer. An empty collection gives false.
QCoro::Task<bool> CatalogRepository::categoryContainsActiveOrArchivedItems(QString categoryId)
{
    auto store = m_store;
    const docdb::Query query = collection(itemsPath(categoryId));
    const auto snapshot = co_await store->getQuery(query);
    for (const auto &doc : snapshot.docs) {
        // Just a boolean true counts as deleted. A document without the field, or with the text
        // "true" in it, makes the result true.
        const auto deleted = doc.data.value(QStringLiteral("isDeleted"));
        if (!(deleted.isBool() && deleted.toBool()))
            co_return true;
    }
    co_return false;
}

QCoro::Task<void> CatalogRepository::createCategory(CatalogCategory category)
{
    auto store = m_store;
    auto overlay = m_overlay;
    // The id is chosen on the device, so the pending copy and the stored document share it from
    // the start and the merge can match them.
    const QString id = docdb::paths::autoId();
    const auto created = category.copyWith({.id = id});
    const QString path = categoryPath(id);
    const auto data = created.toMap();
    overlay->setPendingCategory(created);
    try {
        co_await store->set(path, data);
    } catch (...) {
        overlay->clearPendingCategory(id);
        throw;
    }
}

// Merges instead of setting, so stored fields that toMap does not write are kept.
QCoro::Task<void> CatalogRepository::updateCategory(CatalogCategory category)
{
    auto store = m_store;
    auto overlay = m_overlay;
    const QString path = categoryPath(category.id);
    const auto data = category.toMap();
    overlay->setPendingCategory(category);
    try {
        co_await store->merge(path, data);
    } catch (...) {
        overlay->clearPendingCategory(category.id);
        throw;
    }
}

QCoro::Task<void> CatalogRepository::softDeleteCategory(QString categoryId, QString deletedBy)
{
    auto store = m_store;
    auto overlay = m_overlay;
    // Built before the overlay changes: if the id is refused here, no pending deletion is left
    // behind to hide the category.
    const QString path = categoryPath(categoryId);
    const auto data = softDeleteFields(deletedBy);
    overlay->markPendingCategoryDeleted(categoryId);
    try {
        co_await store->merge(path, data);
    } catch (...) {
        overlay->clearPendingCategoryDeleted(categoryId);
        throw;
    }
}

// Positions come from the list's order: c7, c2, c5 are stored as 0, 1, 2. Batch and pending copies
// take the same stamp, read once, so the whole reordering carries one update time.
QCoro::Task<void> CatalogRepository::saveDisplayOrder(QList<CatalogCategory> categories)
{
    auto store = m_store;
    auto overlay = m_overlay;
    const QDateTime stamp = now();
    // Every path is checked before the overlay changes.
    docdb::WriteBatch batch;
    for (int i = 0; i < categories.size(); ++i)
        batch.merge(categoryPath(categories[i].id), displayOrderFields(i, stamp));
    // Notification is off for each entry and one event follows the loop, so the lists do not emit
    // half-finished orders.
    for (int i = 0; i < categories.size(); ++i)
        overlay->setPendingCategory(
            categories[i].copyWith({.displayOrder = i, .hasCustomOrder = true, .updatedAt = stamp}), false);
    overlay->emitLocalChange();
    try {
        co_await store->commit(batch);
    } catch (...) {
        for (const auto &category : std::as_const(categories))
            overlay->clearPendingCategory(category.id, false);
        overlay->emitLocalChange();
        throw;
    }
}

QCoro::Task<void> CatalogRepository::createItem(CatalogItem item)
{
    auto store = m_store;
    auto overlay = m_overlay;
    const QString id = docdb::paths::autoId();
    const auto created = item.copyWith({.id = id});
    // Uses the item's own categoryId, which is also the key its pending copy is stored and cleared
    // under.
    const QString path = itemPath(created.categoryId, id);
    const auto data = created.toMap();
    overlay->setPendingItem(created);
    try {
        co_await store->set(path, data);
    } catch (...) {
        overlay->clearPendingItem(created.categoryId, id);
        throw;
    }
}

QCoro::Task<void> CatalogRepository::updateItem(CatalogItem item)
{
    auto store = m_store;
    auto overlay = m_overlay;
    const QString path = itemPath(item.categoryId, item.id);
    const auto data = item.toMap();
    overlay->setPendingItem(item);
    try {
        co_await store->merge(path, data);
    } catch (...) {
        overlay->clearPendingItem(item.categoryId, item.id);
        throw;
    }
}

// All three parameters are strings and deletedBy comes before itemId, so swapped arguments would
// still compile.
QCoro::Task<void> CatalogRepository::softDeleteItem(QString categoryId, QString deletedBy, QString itemId)
{
    auto store = m_store;
    auto overlay = m_overlay;
    const QString path = itemPath(categoryId, itemId);
    const auto data = softDeleteFields(deletedBy);
    overlay->markPendingItemDeleted(categoryId, itemId);
    try {
        co_await store->merge(path, data);
    } catch (...) {
        overlay->clearPendingItemDeleted(categoryId, itemId);
        throw;
    }
}

// The new document is set in full, because nothing exists yet at the new path to merge into.
// Writing and removing go in one batch, so the store receives the move as a single commit.
QCoro::Task<void> CatalogRepository::moveItem(QString previousCategoryId, CatalogItem item)
{
    auto store = m_store;
    auto overlay = m_overlay;
    docdb::WriteBatch batch;
    batch.set(itemPath(item.categoryId, item.id), item.toMap());
    // Deleting the "old" document of a move within one category would lose the article.
    if (previousCategoryId != item.categoryId)
        batch.remove(itemPath(previousCategoryId, item.id));
    overlay->markPendingItemDeleted(previousCategoryId, item.id);
    overlay->setPendingItem(item);
    try {
        co_await store->commit(batch);
    } catch (...) {
        // A refused move has two overlay changes to undo: the deletion mark under the old category
        // and the pending copy under the new one.
        overlay->clearPendingItemDeleted(previousCategoryId, item.id);
        overlay->clearPendingItem(item.categoryId, item.id);
        throw;
    }
}

QCoro::Task<void> CatalogRepository::saveItemsDisplayOrder(QString categoryId, QList<CatalogItem> items)
{
    auto store = m_store;
    auto overlay = m_overlay;
    const QDateTime stamp = now();
    docdb::WriteBatch batch;
    for (int i = 0; i < items.size(); ++i)
        batch.merge(itemPath(categoryId, items[i].id), displayOrderFields(i, stamp));
    for (int i = 0; i < items.size(); ++i)
        overlay->setPendingItem(items[i].copyWith({.displayOrder = i, .hasCustomOrder = true, .updatedAt = stamp}),
                                false);
    overlay->emitLocalChange();
    try {
        co_await store->commit(batch);
    } catch (...) {
        // Each copy was set under its own category, so that is where it goes.
        for (const auto &item : std::as_const(items))
            overlay->clearPendingItem(item.categoryId, item.id, false);
        overlay->emitLocalChange();
        throw;
    }
}

} // namespace catalog
