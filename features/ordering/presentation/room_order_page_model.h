#pragma once

#include "order_line_actions.h"
#include "order_lines_model.h"
#include "order_page_context.h"
#include "order_send_menu.h"
#include "order_session_bar.h"
#include "overlay_request.h"

#include "core/async/deferred.h"
#include "core/widgets/kit/map_rows_model.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace orders {

// The order page of one session: it follows the session and its prints, lays out its
// header, and hands the session to its parts, which act on it: the lines, the send menu
// and the session bar. Every change goes through the order controller, every print and
// its rules through the order production service.
class RoomOrderPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tableId READ tableId WRITE setTableId NOTIFY tableIdChanged)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(bool takeaway READ takeaway NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    // {id, icon, label, tone: "neutral" | "warning" | "accent"}
    Q_PROPERTY(kit::MapRowsModel *chips READ chips CONSTANT)
    Q_PROPERTY(orders::OrderSectionsModel *sections READ sections CONSTANT)
    Q_PROPERTY(orders::OrderLineActions *lines READ lines CONSTANT)
    Q_PROPERTY(orders::OrderSendMenu *sendMenu READ sendMenu CONSTANT)
    Q_PROPERTY(orders::OrderSessionBar *sessionBar READ sessionBar CONSTANT)
    Q_PROPERTY(orders::OverlayChannel *overlays READ overlays CONSTANT)

public:
    explicit RoomOrderPageModel(QObject *parent = nullptr);
    ~RoomOrderPageModel() override;

    QString tableId() const { return m_page.tableId; }
    void setTableId(const QString &id);
    bool found() const { return m_page.session.has_value(); }
    bool takeaway() const { return m_page.takeaway(); }
    QString title() const;
    QString totalText() const;
    kit::MapRowsModel *chips() { return &m_chips; }
    OrderSectionsModel *sections() const { return m_sections; }
    OrderLineActions *lines() const { return m_lines; }
    OrderSendMenu *sendMenu() const { return m_sendMenu; }
    OrderSessionBar *sessionBar() const { return m_sessionBar; }
    OverlayChannel *overlays() const { return m_overlays; }
    OrderPageContext &context() { return m_page; }

    // "Ajouter": asks first when tickets are scheduled, then asks the view for the picker.
    Q_INVOKABLE void openPicker() { runPicker(); }
    // The view tells when the picker it opened has closed.
    Q_INVOKABLE void pickerClosed();
    QCoro::Task<void> runPicker();

signals:
    void tableIdChanged();
    void changed();
    // The page leaves the navigator.
    void closeRequested();
    // Open the picker with these properties and call pickerClosed() once it is gone.
    void pickerRequested(const QVariantMap &properties);

protected:
    void scopeAttached() override;

private:
    void follow();
    void rebuild();
    void onSessionChanged(const std::optional<RoomTableState> &session);
    void requestClose();

    OverlayChannel *m_overlays;
    OrderPageContext m_page;
    kit::MapRowsModel m_chips{{"icon", "label", "tone"}};
    bool m_seenOpen = false;
    bool m_closing = false;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<core::Deferred<void>> m_pickerClosed;
    OrderSectionsModel *m_sections;
    OrderLineActions *m_lines;
    OrderSendMenu *m_sendMenu;
    OrderSessionBar *m_sessionBar;
};

} // namespace orders
