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

class CatalogCategoryDetailsModel;

// What the category gives its articles: VAT, printers, supplement type and divisibility.
class CategoryInheritedValues : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the category details page")
    Q_PROPERTY(QString vatOnSiteText READ vatOnSiteText NOTIFY changed)
    Q_PROPERTY(QString vatTakeawayText READ vatTakeawayText NOTIFY changed)
    Q_PROPERTY(QString printersText READ printersText NOTIFY changed)
    Q_PROPERTY(bool isSupplementCategory READ isSupplementCategory NOTIFY changed)
    // Empty when the category is not divisible in supplements.
    Q_PROPERTY(QString divisibilityText READ divisibilityText NOTIFY changed)

public:
    explicit CategoryInheritedValues(CatalogCategoryDetailsModel &page);

    QString vatOnSiteText() const;
    QString vatTakeawayText() const;
    QString printersText() const;
    bool isSupplementCategory() const;
    QString divisibilityText() const;

signals:
    void changed();

private:
    const CatalogCategoryDetailsModel &m_page;
};

// The category's articles with their search, status filter and manual order.
class CategoryArticleList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the category details page")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // 0 active, 1 archived, 2 all.
    Q_PROPERTY(int statusFilter READ statusFilter WRITE setStatusFilter NOTIFY changed)
    // The visible articles' tiles, keyed by article: a changed article redraws its own tile.
    Q_PROPERTY(kit::MapRowsModel *items READ items CONSTANT)
    Q_PROPERTY(bool reorderEnabled READ reorderEnabled NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)

public:
    explicit CategoryArticleList(CatalogCategoryDetailsModel &page);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int statusFilter() const { return static_cast<int>(m_filter); }
    void setStatusFilter(int filter);
    kit::MapRowsModel *items() const { return m_items; }
    bool reorderEnabled() const;
    QString subtitle() const;
    QList<CatalogItem> visibleItems() const;

signals:
    void changed();

private:
    const CatalogCategoryDetailsModel &m_page;
    QString m_searchText;
    CatalogStatusFilter m_filter = CatalogStatusFilter::active;
    kit::MapRowsModel *const m_items;

    void showItems();
};

// One category's page: its state and title, what its articles inherit, the article list,
// and every action on articles.
class CatalogCategoryDetailsModel : public CatalogPageModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY categoryIdChanged)
    Q_PROPERTY(PageState pageState READ pageState NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString messageText READ messageText NOTIFY changed)
    Q_PROPERTY(catalog::CategoryInheritedValues *inherited READ inherited CONSTANT)
    Q_PROPERTY(catalog::CategoryArticleList *articles READ articles CONSTANT)

public:
    // Message: a centred text under a title.
    enum PageState { Loading, Message, Ready };
    Q_ENUM(PageState)

    explicit CatalogCategoryDetailsModel(QObject *parent = nullptr);

    QString categoryId() const { return m_categoryId; }
    void setCategoryId(const QString &id);
    PageState pageState() const;
    QString title() const;
    QString messageText() const;
    CategoryInheritedValues *inherited() { return &m_inherited; }
    CategoryArticleList *articles() { return &m_articles; }

    std::optional<CatalogCategory> category() const;
    QList<CatalogItem> allItems() const;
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
    // The manual order, while the whole list shows.
    Q_INVOKABLE void move(int from, int to);

signals:
    void categoryIdChanged();

protected:
    void watchProviders() override;
    void providersChanged() override;

private:
    // The page's parts read its providers.
    friend class CategoryInheritedValues;
    friend class CategoryArticleList;

    std::optional<CatalogItem> item(const QString &id) const;
    QList<CatalogCategory> categoryList() const;
    CatalogRules effectiveRules() const;
    void followSupplementArticles();

    QString m_categoryId;
    CategoryInheritedValues m_inherited{*this};
    CategoryArticleList m_articles{*this};
};

} // namespace catalog
