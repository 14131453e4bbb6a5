#pragma once

#include "catalog_picker_rules.h"
#include "catalog_search.h"
#include "catalog_selection.h"
#include "category_swipe.h"
#include "overlay_request.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "features/catalog/domain/catalog_rules.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace orders {

// The article picker of one session: browsing by category or search and the recent
// articles; its parts hold the search, the selections on the cards and the category swipe.
class RoomOrderCatalogPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tableId READ tableId WRITE setTableId NOTIFY changed)
    Q_PROPERTY(QString tableLabel READ tableLabel WRITE setTableLabel NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool takeaway READ takeaway WRITE setTakeaway NOTIFY changed)
    Q_PROPERTY(orders::OrderKinds::PickerState pageState READ pageState NOTIFY changed)
    Q_PROPERTY(QString pageMessage READ pageMessage NOTIFY changed)
    Q_PROPERTY(QString appBarTitle READ appBarTitle NOTIFY changed)
    Q_PROPERTY(bool pieceDisplayAvailable READ pieceDisplayAvailable NOTIFY changed)
    Q_PROPERTY(bool pieceMode READ pieceMode NOTIFY changed)
    // {id, name, selected}
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY changed)
    Q_PROPERTY(orders::OrderKinds::PickerBody bodyState READ bodyState NOTIFY changed)
    Q_PROPERTY(QString bodyMessage READ bodyMessage NOTIFY changed)
    // Cards: {ref, name, subtitle, priceText, categoryName, quantity, fontSize, compactFontSize}
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QVariantList recentCards READ recentCards NOTIFY changed)
    Q_PROPERTY(bool quickAccessExpanded READ quickAccessExpanded NOTIFY changed)
    Q_PROPERTY(orders::CatalogSelection *selection READ selection CONSTANT)
    Q_PROPERTY(orders::CatalogSearch *search READ search CONSTANT)
    Q_PROPERTY(orders::CategorySwipe *swipe READ swipe CONSTANT)
    Q_PROPERTY(orders::OverlayChannel *overlays READ overlays CONSTANT)

public:
    explicit RoomOrderCatalogPageModel(QObject *parent = nullptr);
    ~RoomOrderCatalogPageModel() override;

    QString tableId() const { return m_tableId; }
    void setTableId(const QString &id);
    QString tableLabel() const { return m_tableLabel; }
    void setTableLabel(const QString &label);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool takeaway() const { return m_saleMode == RoomOrderSaleMode::takeaway; }
    void setTakeaway(bool takeaway);

    OrderKinds::PickerState pageState() const { return m_pageState; }
    QString pageMessage() const { return m_pageMessage; }
    QString appBarTitle() const;
    bool pieceDisplayAvailable() const { return m_shown.pieceDisplayAvailable; }
    bool pieceMode() const { return m_displayMode == RoomOrderDisplayMode::piece; }
    QVariantList categoryChips() const { return m_chips; }
    OrderKinds::PickerBody bodyState() const { return m_bodyState; }
    QString bodyMessage() const { return m_bodyMessage; }
    QVariantList cards() const { return m_cardList; }
    QVariantList recentCards() const { return m_recentList; }
    bool quickAccessExpanded() const;
    CatalogSelection *selection() const { return m_selection; }
    CatalogSearch *search() const { return m_search; }
    CategorySwipe *swipe() const { return m_swipe; }
    OverlayChannel *overlays() const { return m_overlays; }
    QString selectedCategoryId() const { return m_selectedCategoryId.value_or(QString()); }
    // The entry a card's ref names, while its card is shown.
    const CatalogSearchEntry *entryFor(const QString &ref) const;

    Q_INVOKABLE void selectCategory(const QString &categoryId);
    Q_INVOKABLE void setPieceMode(bool piece);
    Q_INVOKABLE void toggleQuickAccess();

signals:
    void changed();
    // The picker closes itself after handing the selections over.
    void closeRequested();

protected:
    void scopeAttached() override;

private:
    friend class CatalogSelection;
    friend class CatalogSearch;

    void rebuild();
    void followItemsOf(const QString &categoryId);
    void buildCategoryView();
    QVariantMap cardFor(const QString &ref, const CatalogSearchEntry &entry, bool showCategory) const;
    void onSwiped(int delta);

    QString m_tableId;
    QString m_tableLabel;
    QString m_title;
    RoomOrderSaleMode m_saleMode = RoomOrderSaleMode::onSite;

    std::optional<QString> m_selectedCategoryId;
    RoomOrderDisplayMode m_displayMode = RoomOrderDisplayMode::normal;
    ShownCategories m_shown;

    QHash<QString, CatalogSearchEntry> m_entries;

    OrderKinds::PickerState m_pageState = OrderKinds::PickerState::PickerLoading;
    QString m_pageMessage;
    OrderKinds::PickerBody m_bodyState = OrderKinds::PickerBody::BodyLoading;
    QString m_bodyMessage;
    QVariantList m_chips;
    QVariantList m_cardList;
    QVariantList m_recentList;

    std::vector<state::Subscription> m_subscriptions;
    state::Subscription m_itemsSubscription;
    QString m_itemsCategoryId;
    PageGuard m_guard;
    OverlayChannel *m_overlays;
    CatalogSelection *m_selection;
    CatalogSearch *m_search;
    CategorySwipe *m_swipe;
};

} // namespace orders
