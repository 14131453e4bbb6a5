#pragma once

#include "order_line_actions.h"
#include "order_lines_model.h"
#include "order_page_context.h"
#include "order_page_heading.h"
#include "order_picker_door.h"
#include "order_send_menu.h"
#include "order_session_bar.h"
#include "overlay_request.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ordering {

// The order page of one session: it follows the session and its prints, and hands them to
// its parts: the header shows them, the lines, the send menu, the session bar and the
// picker's door act on them. Every change goes through the order controller, every print and
// its rules through the order production service.
class RoomOrderPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tableId READ tableId WRITE setTableId NOTIFY tableIdChanged)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(ordering::OrderPageHeading *header READ header CONSTANT)
    Q_PROPERTY(ordering::OrderSectionsModel *sections READ sections CONSTANT)
    Q_PROPERTY(ordering::OrderLineActions *lines READ lines CONSTANT)
    Q_PROPERTY(ordering::OrderSendMenu *sendMenu READ sendMenu CONSTANT)
    Q_PROPERTY(ordering::OrderSessionBar *sessionBar READ sessionBar CONSTANT)
    Q_PROPERTY(ordering::OrderPickerDoor *picker READ picker CONSTANT)
    Q_PROPERTY(ordering::OverlayChannel *overlays READ overlays CONSTANT)

public:
    explicit RoomOrderPageModel(QObject *parent = nullptr);
    ~RoomOrderPageModel() override;

    QString tableId() const { return m_page.tableId; }
    void setTableId(const QString &id);
    bool found() const { return m_page.session.has_value(); }
    OrderPageHeading *header() const { return m_header; }
    OrderSectionsModel *sections() const { return m_sections; }
    OrderLineActions *lines() const { return m_lines; }
    OrderSendMenu *sendMenu() const { return m_sendMenu; }
    OrderSessionBar *sessionBar() const { return m_sessionBar; }
    OrderPickerDoor *picker() const { return m_picker; }
    OverlayChannel *overlays() const { return m_overlays; }
    OrderPageContext &context() { return m_page; }

signals:
    void tableIdChanged();
    void changed();
    // The page leaves the navigator.
    void closeRequested();

protected:
    void scopeAttached() override;

private:
    // When the page leaves: once, on this device's close or on the stream's copy of it.
    class Leaving {
    public:
        // The session the page follows from now on.
        void follow(const std::optional<orders::RoomTableState> &session) { m_seenOpen = session && !session->isClosed; }
        // The stream of this device's close may come before or after the close's own result
        // (the embedded store shows a write before it answers): an open session seen
        // earlier, even across a gap, is what a closed copy closes.
        bool closes(const std::optional<orders::RoomTableState> &session)
        {
            const bool closed = m_seenOpen && session && session->isClosed;
            if (session && !session->isClosed)
                m_seenOpen = true;
            return closed;
        }
        // True the first time only.
        bool leave() { return !std::exchange(m_left, true); }

    private:
        bool m_seenOpen = false;
        bool m_left = false;
    };

    void follow();
    void rebuild();
    void onSessionChanged(const std::optional<orders::RoomTableState> &session);

    OverlayChannel *m_overlays;
    OrderPageContext m_page;
    Leaving m_leaving;
    std::vector<state::Subscription> m_subscriptions;
    OrderPageHeading *m_header;
    OrderSectionsModel *m_sections;
    OrderLineActions *m_lines;
    OrderSendMenu *m_sendMenu;
    OrderSessionBar *m_sessionBar;
    OrderPickerDoor *m_picker;
};

} // namespace ordering
