#pragma once

#include "catalog_picker_rules.h"
#include "order_kinds.h"

#include "core/widgets/kit/map_rows_model.h"
#include "platform/state/subscription.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ordering {

class RoomOrderCatalogPageModel;

// What the picker lists: the category chips, the selected category's cards or the search's,
// and the recent articles. A card's "ref" (also its row key) names its entry while shown.
class CatalogBrowsing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from RoomOrderCatalogPageModel.browsing")
    // {id, name, selected}
    Q_PROPERTY(kit::MapRowsModel *categoryChips READ categoryChips CONSTANT)
    // {ref, name, subtitle, priceText, categoryName, quantity, fontSize, compactFontSize}
    Q_PROPERTY(kit::MapRowsModel *cards READ cards CONSTANT)
    Q_PROPERTY(kit::MapRowsModel *recentCards READ recentCards CONSTANT)
    Q_PROPERTY(bool hasRecentCards READ hasRecentCards NOTIFY changed)
    Q_PROPERTY(ordering::OrderKinds::PickerBody bodyState READ bodyState NOTIFY changed)
    Q_PROPERTY(QString bodyMessage READ bodyMessage NOTIFY changed)
    Q_PROPERTY(bool quickAccessExpanded READ quickAccessExpanded NOTIFY changed)

public:
    explicit CatalogBrowsing(RoomOrderCatalogPageModel &page);

    kit::MapRowsModel *categoryChips() { return &m_chips; }
    kit::MapRowsModel *cards() { return &m_cards; }
    kit::MapRowsModel *recentCards() { return &m_recentCards; }
    bool hasRecentCards() const { return m_recentCards.rowCount() > 0; }
    OrderKinds::PickerBody bodyState() const { return m_bodyState; }
    QString bodyMessage() const { return m_bodyMessage; }
    bool quickAccessExpanded() const;
    QString selectedCategoryId() const { return m_selectedCategoryId.value_or(QString()); }
    // The entry a card's ref names, while its card is shown.
    const CatalogSearchEntry *entryFor(const QString &ref) const;

    Q_INVOKABLE void selectCategory(const QString &categoryId);
    Q_INVOKABLE void toggleQuickAccess();

    // The lists again from the page's shown categories: the search's results while there is
    // a query, else the selected category's articles. Nothing while the page has no categories.
    void rebuild(bool searching);
    void clear();
    // A swipe of `delta` categories, while not searching.
    void swipe(int delta);

signals:
    void changed();

private:
    void showCategory(QList<QVariantMap> &cards, QList<QVariantMap> &recents);
    void showSearch(QList<QVariantMap> &cards);
    void followItemsOf(const QString &categoryId);
    QVariantMap cardFor(const QString &ref, const CatalogSearchEntry &entry, bool showCategory);

    RoomOrderCatalogPageModel &m_page;
    kit::MapRowsModel m_chips;
    kit::MapRowsModel m_cards;
    kit::MapRowsModel m_recentCards;
    OrderKinds::PickerBody m_bodyState = OrderKinds::PickerBody::BodyLoading;
    QString m_bodyMessage;
    std::optional<QString> m_selectedCategoryId;
    QHash<QString, CatalogSearchEntry> m_entries;
    state::Subscription m_itemsSubscription;
    QString m_itemsCategoryId;
};

} // namespace ordering
