#pragma once

#include "order_page_view.h"
#include "overlay_request.h"

#include "features/orders/application/room_order_controller.h"
#include "features/printing/application/order_production_service.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class Clock;
}
namespace state {
class ProviderContainer;
}

namespace ordering {

// What the parts of one order page share: the session it shows, the services that every
// change and print goes through, its overlays, and whether the page is still shown. The
// page owns it and keeps it current; its parts (lines, send menu, session bar) act on it.
class OrderPageContext {
public:
    struct Services {
        std::shared_ptr<orders::RoomOrderController> controller;
        std::shared_ptr<printing::OrderProductionService> production;
        std::shared_ptr<const core::Clock> clock;
        // Shows a snack bar while the page is still shown.
        std::function<void(const QString &)> show;
    };
    struct Hooks {
        // Null until the page has its scope.
        std::function<state::ProviderContainer *()> container;
        // Lays the whole page out again.
        std::function<void()> redraw;
        // Asks the view to leave the page.
        std::function<void()> close;
    };

    OrderPageContext(OverlayChannel *overlays, Hooks hooks);

    QString tableId;
    // The session as shown; nothing when it is not (or no longer) an open session.
    std::optional<orders::RoomTableState> session;
    OrderPrintSituation print;
    PageGuard guard;

    state::ProviderContainer *container() const { return m_hooks.container(); }
    OverlayChannel *overlays() const { return m_overlays; }
    Services services() const;
    // The controller's copy, which may be ahead of the one shown.
    orders::RoomTableState latestSession() const;
    bool takeaway() const { return session && session->sessionKind == orders::OrderSessionKind::takeaway; }
    void redraw() const { m_hooks.redraw(); }
    void close() const { m_hooks.close(); }

    // A two-answer dialog of the given kind: true for its second answer.
    QCoro::Task<bool> askConfirm(OrderKinds::Overlay kind, QString title, QString text);
    QCoro::Task<bool> askYesNo(QString title, QString text);
    // False when the change was not run. The scheduled tickets are replaced (or cancelled)
    // by the production service, even when the page closed during the change.
    QCoro::Task<bool> runWithScheduledPrintGuard(std::function<QCoro::Task<void>()> change, bool regenerate = true);
    // Lets the closed overlay release focus before the next change or dialog.
    static QCoro::Task<void> settleAfterOverlayPop();

private:
    QCoro::Task<bool> confirmScheduledPrintChange(bool regenerate);

    OverlayChannel *m_overlays;
    Hooks m_hooks;
};

} // namespace ordering
