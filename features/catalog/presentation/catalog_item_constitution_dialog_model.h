#pragma once

#include "features/catalog/domain/catalog_item_constituent.h"
#include "features/catalog/domain/catalog_supplement_group.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace catalog {

// The choice of an article's constituents among the supplement groups. Constituents
// that no group shows any more stay selected until their chip is removed.
class CatalogItemConstitutionDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the article dialog")
    Q_PROPERTY(bool hasGroups READ hasGroups CONSTANT)
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool hasQuery READ hasQuery NOTIFY changed)
    // [{key, name}] sorted by name.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // [{categoryId, name, countText, canSelectAll, canClear, items: [{itemId, name, detail, selected}]}]
    Q_PROPERTY(QVariantList visibleGroups READ visibleGroups NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    CatalogItemConstitutionDialogModel(QList<CatalogSupplementGroup> groups, QList<CatalogItemConstituent> constituents,
                                       QObject *parent = nullptr);

    bool hasGroups() const { return !m_groups.isEmpty(); }
    QString counterText() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool hasQuery() const { return !m_query.isEmpty(); }
    QVariantList chips() const;
    QVariantList visibleGroups() const;
    QString emptyText() const;

    Q_INVOKABLE void toggleItem(const QString &categoryId, const QString &itemId, bool selected);
    Q_INVOKABLE void setGroupSelection(const QString &categoryId, bool selected);
    Q_INVOKABLE void removeChip(const QString &key);

    // Sorted by category id, then by lower-case name.
    QList<CatalogItemConstituent> result() const;

signals:
    void changed();
    void searchTextChanged();

private:
    static QString itemKey(const QString &categoryId, const QString &itemId);
    QList<CatalogItem> visibleItems(const CatalogSupplementGroup &group) const;
    const CatalogSupplementGroup *group(const QString &categoryId) const;
    void select(const CatalogSupplementGroup &group, const CatalogItem &item);

    QList<CatalogSupplementGroup> m_groups;
    QString m_searchText;
    QString m_query;
    // Insertion order of the selection; the values sit in m_selectedItems.
    QStringList m_selectedKeys;
    QHash<QString, CatalogItemConstituent> m_selectedItems;
};

} // namespace catalog
