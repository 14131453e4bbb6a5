/*
 * Declares the view model that ties the article picker to one table and one sale mode. The screen
 * sets the table id and the takeaway flag, then works through the parts, which it reaches by
 * constant pointers. Three of the parts are friends and can use the private state directly, so the
 * table id, the sale mode, the guard and the subscriptions are shared state, not details of this
 * class alone.
 */
#pragma once

#include "catalog_browsing.h"
#include "catalog_display.h"
#include "catalog_page_heading.h"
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

namespace ordering {

// The article picker of one session: browsing by category or search and the recent
// articles; its parts hold the heading, the display mode with the categories shown, the
// search, the selections on the cards and the category swipe.
class RoomOrderCatalogPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tableId READ tableId WRITE setTableId NOTIFY changed)
    Q_PROPERTY(bool takeaway READ takeaway WRITE setTakeaway NOTIFY changed)
    Q_PROPERTY(ordering::CatalogPageHeading *heading READ heading CONSTANT)
    Q_PROPERTY(ordering::CatalogDisplay *display READ display CONSTANT)
    Q_PROPERTY(ordering::CatalogBrowsing *browsing READ browsing CONSTANT)
    Q_PROPERTY(ordering::CatalogSelection *selection READ selection CONSTANT)
    Q_PROPERTY(ordering::CatalogSearch *search READ search CONSTANT)
    Q_PROPERTY(ordering::CategorySwipe *swipe READ swipe CONSTANT)
    Q_PROPERTY(ordering::OverlayChannel *overlays READ overlays CONSTANT)

public:
    explicit RoomOrderCatalogPageModel(QObject *parent = nullptr);
    ~RoomOrderCatalogPageModel() override;

    QString tableId() const { return m_tableId; }
    void setTableId(const QString &id);
    // The screen sees a yes or no, while the model keeps the sale mode itself, which starts as
    // onSite, so this reads false until it is changed.
    bool takeaway() const { return m_saleMode == orders::RoomOrderSaleMode::takeaway; }
    void setTakeaway(bool takeaway);

    // These back CONSTANT properties, so bindings do not watch for a new pointer: each part has to
    // stay the same object for the life of the page.
    CatalogPageHeading *heading() const { return m_heading; }
    CatalogDisplay *display() const { return m_display; }
    CatalogBrowsing *browsing() const { return m_browsing; }
    CatalogSelection *selection() const { return m_selection; }
    CatalogSearch *search() const { return m_search; }
    CategorySwipe *swipe() const { return m_swipe; }
    OverlayChannel *overlays() const { return m_overlays; }

signals:
    void changed();
    // The picker closes itself after handing the selections over.
    void closeRequested();

protected:
    void scopeAttached() override;

private:
    // These parts can call rebuild and read the fields below, so a change to a private member can
    // break them too.
    friend class CatalogSelection;
    friend class CatalogSearch;
    friend class CatalogBrowsing;

    void rebuild();

    QString m_tableId;
    orders::RoomOrderSaleMode m_saleMode = orders::RoomOrderSaleMode::onSite;

    std::vector<state::Subscription> m_subscriptions;
    PageGuard m_guard;
    // The pointers have no default value, so the constructor must set each one. Members are
    // initialised in the order declared here, whatever the initialiser list says: a part may be
    // given those above it, not those below.
    CatalogDisplay *m_display;
    OverlayChannel *m_overlays;
    CatalogPageHeading *m_heading;
    CatalogSelection *m_selection;
    CatalogSearch *m_search;
    CategorySwipe *m_swipe;
    CatalogBrowsing *m_browsing;
};

} // namespace ordering
