#pragma once

#include "catalog_item_dialog_model.h"
#include "catalog_page_model_base.h"

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/catalog/domain/catalog_status_filter.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace catalog {

// One category's page: the values its articles inherit, the article list with its
// search, status filter and manual order, and every action on articles.
class CatalogCategoryDetailsModel : public CatalogPageModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY categoryIdChanged)
    // "loading", "message" (a centred text under a title) or "ready".
    Q_PROPERTY(QString pageState READ pageState NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString messageText READ messageText NOTIFY changed)
    Q_PROPERTY(QString vatOnSiteText READ vatOnSiteText NOTIFY changed)
    Q_PROPERTY(QString vatTakeawayText READ vatTakeawayText NOTIFY changed)
    Q_PROPERTY(QString printersText READ printersText NOTIFY changed)
    Q_PROPERTY(bool isSupplementCategory READ isSupplementCategory NOTIFY changed)
    // Empty when the category is not divisible in supplements.
    Q_PROPERTY(QString divisibilityText READ divisibilityText NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // 0 active, 1 archived, 2 all.
    Q_PROPERTY(int statusFilter READ statusFilter WRITE setStatusFilter NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(bool reorderEnabled READ reorderEnabled NOTIFY changed)
    Q_PROPERTY(QString itemsSubtitle READ itemsSubtitle NOTIFY changed)

public:
    using CatalogPageModelBase::CatalogPageModelBase;

    QString categoryId() const { return m_categoryId; }
    void setCategoryId(const QString &id);
    QString pageState() const;
    QString title() const;
    QString messageText() const;
    QString vatOnSiteText() const;
    QString vatTakeawayText() const;
    QString printersText() const;
    bool isSupplementCategory() const;
    QString divisibilityText() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int statusFilter() const { return static_cast<int>(m_filter); }
    void setStatusFilter(int filter);
    QVariantList items() const;
    bool reorderEnabled() const;
    QString itemsSubtitle() const;

    std::optional<CatalogCategory> category() const;
    QList<CatalogItem> visibleItems() const;
    // What the article form receives, for a new article or for the given one.
    CatalogItemDialogInputs dialogInputs(const std::optional<CatalogItem> &item) const;

    // Nothing while the category is not shown; the caller owns the form.
    Q_INVOKABLE catalog::CatalogItemDialogModel *createItemDialog(const QString &itemId = {});
    // The form was confirmed: creates the article or updates (and perhaps moves) it.
    Q_INVOKABLE void submitItemDialog(catalog::CatalogItemDialogModel *dialog);
    Q_INVOKABLE void toggleActive(const QString &itemId);
    Q_INVOKABLE void duplicate(const QString &itemId);
    // After the confirmation.
    Q_INVOKABLE void remove(const QString &itemId);
    Q_INVOKABLE void move(int from, int to);

signals:
    void categoryIdChanged();

protected:
    void watchProviders() override;
    void providersChanged() override;

private:
    QList<CatalogItem> allItems() const;
    std::optional<CatalogItem> item(const QString &id) const;
    QList<CatalogCategory> categoryList() const;
    CatalogRules effectiveRules() const;
    void followSupplementArticles();

    QString m_categoryId;
    QString m_searchText;
    CatalogStatusFilter m_filter = CatalogStatusFilter::active;
};

} // namespace catalog
