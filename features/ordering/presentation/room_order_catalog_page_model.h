#pragma once

#include "catalog_browsing.h"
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
    Q_PROPERTY(orders::CatalogBrowsing *browsing READ browsing CONSTANT)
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
    CatalogBrowsing *browsing() const { return m_browsing; }
    CatalogSelection *selection() const { return m_selection; }
    CatalogSearch *search() const { return m_search; }
    CategorySwipe *swipe() const { return m_swipe; }
    OverlayChannel *overlays() const { return m_overlays; }

    Q_INVOKABLE void setPieceMode(bool piece);

signals:
    void changed();
    // The picker closes itself after handing the selections over.
    void closeRequested();

protected:
    void scopeAttached() override;

private:
    friend class CatalogSelection;
    friend class CatalogSearch;
    friend class CatalogBrowsing;

    void rebuild();
    // Nothing to list: the catalogue is loading or a message stands in its place.
    void showPage(OrderKinds::PickerState state, const QString &message = {});

    QString m_tableId;
    QString m_tableLabel;
    QString m_title;
    RoomOrderSaleMode m_saleMode = RoomOrderSaleMode::onSite;

    RoomOrderDisplayMode m_displayMode = RoomOrderDisplayMode::normal;
    ShownCategories m_shown;

    OrderKinds::PickerState m_pageState = OrderKinds::PickerState::PickerLoading;
    QString m_pageMessage;

    std::vector<state::Subscription> m_subscriptions;
    PageGuard m_guard;
    OverlayChannel *m_overlays;
    CatalogSelection *m_selection;
    CatalogSearch *m_search;
    CategorySwipe *m_swipe;
    CatalogBrowsing *m_browsing;
};

} // namespace orders
