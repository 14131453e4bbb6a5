#pragma once

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"

#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace catalog {

// One restaurant's categories and articles as the pages and the other areas reach
// them; the data layer keeps the documents and the optimistic overlay.
class CatalogStore {
public:
    virtual ~CatalogStore() = default;

    // Stops local-change events; the overlay is dropped with the store.
    virtual void dispose() = 0;

    virtual const QString &restaurantId() const = 0;

    // Live, merged and sorted lists of the visible entries.
    virtual state::Stream<QList<CatalogCategory>> watchCategories() const = 0;
    virtual state::Stream<QList<CatalogItem>> watchItems(const QString &categoryId) const = 0;
    // Nothing when absent, deleted or pending deletion.
    virtual state::Stream<std::optional<CatalogCategory>> watchCategory(const QString &categoryId) const = 0;

    // One-off reads with the cache fall-back, merged like the lists.
    virtual QCoro::Task<QList<CatalogCategory>> fetchCategories() = 0;
    virtual QCoro::Task<QList<CatalogItem>> fetchItems(QString categoryId) = 0;
    // True when any article document of the category is not soft-deleted.
    virtual QCoro::Task<bool> categoryContainsActiveOrArchivedItems(QString categoryId) = 0;

    // Each completes when the store accepts the write and rethrows its error
    // after undoing the overlay change. Creations ignore the given id.
    virtual QCoro::Task<void> createCategory(CatalogCategory category) = 0;
    virtual QCoro::Task<void> updateCategory(CatalogCategory category) = 0;
    virtual QCoro::Task<void> softDeleteCategory(QString categoryId, QString deletedBy) = 0;
    virtual QCoro::Task<void> saveDisplayOrder(QList<CatalogCategory> categories) = 0;
    virtual QCoro::Task<void> createItem(CatalogItem item) = 0;
    virtual QCoro::Task<void> updateItem(CatalogItem item) = 0;
    virtual QCoro::Task<void> softDeleteItem(QString categoryId, QString deletedBy, QString itemId) = 0;
    // The item already carries its new categoryId; its old document is deleted.
    virtual QCoro::Task<void> moveItem(QString previousCategoryId, CatalogItem item) = 0;
    virtual QCoro::Task<void> saveItemsDisplayOrder(QString categoryId, QList<CatalogItem> items) = 0;
};

} // namespace catalog
