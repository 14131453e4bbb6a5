#pragma once

#include "features/catalog/application/catalog_store.h"

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace catalog {

class CatalogOverlay;

// The only access to one restaurant's catalog documents. Every write shows at
// once in this device's lists (an optimistic overlay) and is taken back when
// the store refuses it; the store stays the system of record.
class CatalogRepository : public CatalogStore {
public:
    using Clock = std::function<QDateTime()>;

    // A null or blank id names no restaurant: every path under it is refused.
    explicit CatalogRepository(std::shared_ptr<docdb::DocumentStore> store,
                               const std::optional<QString> &restaurantId = std::nullopt, Clock clock = {});
    ~CatalogRepository() override;
    CatalogRepository(const CatalogRepository &) = delete;
    CatalogRepository &operator=(const CatalogRepository &) = delete;

    // Stops local-change events; the overlay is dropped with the repository.
    void dispose() override;

    const QString &restaurantId() const override { return m_restaurantId; }

    // Live, merged and sorted lists of the visible entries.
    state::Stream<QList<CatalogCategory>> watchCategories() const override;
    state::Stream<QList<CatalogItem>> watchItems(const QString &categoryId) const override;
    // Nothing when absent, deleted or pending deletion.
    state::Stream<std::optional<CatalogCategory>> watchCategory(const QString &categoryId) const override;

    // One-off reads with the cache fall-back, merged like the lists.
    QCoro::Task<QList<CatalogCategory>> fetchCategories() override;
    QCoro::Task<QList<CatalogItem>> fetchItems(QString categoryId) override;
    // True when any article document of the category is not soft-deleted.
    QCoro::Task<bool> categoryContainsActiveOrArchivedItems(QString categoryId) override;

    // Each completes when the store accepts the write and rethrows its error
    // after undoing the overlay change. Creations ignore the given id.
    QCoro::Task<void> createCategory(CatalogCategory category) override;
    QCoro::Task<void> updateCategory(CatalogCategory category) override;
    QCoro::Task<void> softDeleteCategory(QString categoryId, QString deletedBy) override;
    QCoro::Task<void> saveDisplayOrder(QList<CatalogCategory> categories) override;
    QCoro::Task<void> createItem(CatalogItem item) override;
    QCoro::Task<void> updateItem(CatalogItem item) override;
    QCoro::Task<void> softDeleteItem(QString categoryId, QString deletedBy, QString itemId) override;
    // The item already carries its new categoryId; its old document is deleted.
    QCoro::Task<void> moveItem(QString previousCategoryId, CatalogItem item) override;
    QCoro::Task<void> saveItemsDisplayOrder(QString categoryId, QList<CatalogItem> items) override;

    static QList<CatalogCategory> sortCategories(QList<CatalogCategory> categories);
    static QList<CatalogItem> sortItems(QList<CatalogItem> items);

private:
    QString categoriesPath() const;
    QString categoryPath(const QString &categoryId) const;
    QString itemsPath(const QString &categoryId) const;
    QString itemPath(const QString &categoryId, const QString &itemId) const;
    docdb::Map softDeleteFields(const QString &deletedBy) const;
    QDateTime now() const;

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    Clock m_clock;
    std::shared_ptr<CatalogOverlay> m_overlay;
};

} // namespace catalog
