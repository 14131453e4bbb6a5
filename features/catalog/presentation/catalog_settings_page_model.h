#pragma once

#include "catalog_page_model_base.h"

#include "core/widgets/kit/map_rows_model.h"
#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_status_filter.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace catalog {

class CatalogCategoryDialogModel;

// The catalog's category list: status filter, search on article names, drag
// reordering and the category actions.
class CatalogSettingsPageModel : public CatalogPageModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // 0 active, 1 archived, 2 all.
    Q_PROPERTY(int statusFilter READ statusFilter WRITE setStatusFilter NOTIFY changed)
    // The visible categories' tiles, keyed by category: a changed category redraws its own tile.
    Q_PROPERTY(kit::MapRowsModel *categories READ categories CONSTANT)
    Q_PROPERTY(bool reorderEnabled READ reorderEnabled NOTIFY changed)
    Q_PROPERTY(bool searchLoading READ searchLoading NOTIFY changed)
    Q_PROPERTY(QString listSubtitle READ listSubtitle NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    explicit CatalogSettingsPageModel(QObject *parent = nullptr);

    bool loading() const;
    QString errorText() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int statusFilter() const { return static_cast<int>(m_filter); }
    void setStatusFilter(int filter);
    kit::MapRowsModel *categories() const { return m_categories; }
    bool reorderEnabled() const;
    bool searchLoading() const;
    QString listSubtitle() const;
    QString emptyTitle() const;
    QString emptyText() const;

    QList<CatalogCategory> visibleCategories() const;

    // A new form, or the form of an existing category; the caller owns it.
    Q_INVOKABLE catalog::CatalogCategoryDialogModel *createCategoryDialog(const QString &categoryId = {});
    // The form was confirmed: creates or updates the category.
    Q_INVOKABLE void submitCategoryDialog(catalog::CatalogCategoryDialogModel *dialog);
    Q_INVOKABLE void toggleActive(const QString &categoryId);
    Q_INVOKABLE void duplicate(const QString &categoryId);
    // After the confirmation.
    Q_INVOKABLE void remove(const QString &categoryId);
    // Drag from position from to position to of the visible list.
    Q_INVOKABLE void move(int from, int to);

protected:
    void watchProviders() override;
    void providersChanged() override;

private:
    QList<CatalogCategory> allCategories() const;
    std::optional<CatalogCategory> category(const QString &id) const;
    QString query() const;
    void followArticleStreams();

    QString m_searchText;
    CatalogStatusFilter m_filter = CatalogStatusFilter::active;
    kit::MapRowsModel *const m_categories;
};

} // namespace catalog
