#pragma once

#include "order_page_view.h"
#include "order_print_port.h"
#include "overlay_request.h"

#include "core/widgets/base/scoped_view_model.h"
#include "features/orders/application/room_order_controller.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class Clock;
}

namespace orders {

// Print now (no time) or at the time chosen before the delivery.
struct ProductionPrintScheduleChoice {
    std::optional<QDateTime> scheduledAt;
};

// The order page of one session: its header, its lines in sections, sending to
// production, the print menu and the end of the order. Every change goes through the
// order controller; a change made while production tickets are scheduled rebuilds them.
class RoomOrderPageModel : public shell::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tableId READ tableId WRITE setTableId NOTIFY tableIdChanged)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(bool takeaway READ takeaway NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString tableLabel READ tableLabel NOTIFY changed)
    // {icon, label, tone: "neutral" | "warning" | "accent"}
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // {title, subtitle, icon, card, highlighted, count, lines: [{id, name, quantity, priceText, statusText}]}
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString sendButtonText READ sendButtonText NOTIFY changed)
    Q_PROPERTY(int sendBadgeCount READ sendBadgeCount NOTIFY changed)
    Q_PROPERTY(bool sendActive READ sendActive NOTIFY changed)
    Q_PROPERTY(bool menuEnabled READ menuEnabled NOTIFY changed)
    // {label, value, enabled}, built when the menu opens.
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
    Q_PROPERTY(orders::OverlayChannel *overlays READ overlays CONSTANT)

public:
    explicit RoomOrderPageModel(QObject *parent = nullptr);
    ~RoomOrderPageModel() override;

    QString tableId() const { return m_tableId; }
    void setTableId(const QString &id);
    bool found() const { return m_session.has_value(); }
    bool takeaway() const { return m_session && m_session->sessionKind == OrderSessionKind::takeaway; }
    QString title() const;
    QString totalText() const;
    QString tableLabel() const { return m_session ? m_session->label : QString(); }
    QVariantList chips() const;
    QVariantList sections() const;
    QString sendButtonText() const { return sendLabel().buttonText; }
    int sendBadgeCount() const { return sendLabel().badgeCount; }
    bool sendActive() const { return sendLabel().isActive; }
    bool menuEnabled() const { return !m_sendAll && !m_flags.bar && !m_flags.kitchen && !m_flags.cash; }
    QVariantList menuEntries() const;
    OverlayChannel *overlays() const { return m_overlays; }
    const OrderPrintSituation &printSituation() const { return m_print; }

    // "Envoyer".
    Q_INVOKABLE void send() { runSend(); }
    Q_INVOKABLE void selectMenuEntry(const QString &value) { runMenuEntry(value); }
    // "Ajouter": asks first when tickets are scheduled, then asks the view for the picker.
    Q_INVOKABLE void openPicker() { runPicker(); }
    // The view tells when the picker it opened has closed.
    Q_INVOKABLE void pickerClosed();
    Q_INVOKABLE void closeToCashRegister() { runCloseToCashRegister(); }
    Q_INVOKABLE void endOfOrder() { runEndOfOrder(); }

    QCoro::Task<void> runSend();
    QCoro::Task<void> runMenuEntry(QString value);
    QCoro::Task<void> runPicker();
    QCoro::Task<void> runCloseToCashRegister();
    QCoro::Task<void> runEndOfOrder();
    // False when the change was not run; the tickets are rebuilt (or cancelled) even
    // when the page closed during the change.
    QCoro::Task<bool> runWithScheduledPrintGuard(std::function<QCoro::Task<void>()> change, bool regenerate = true);
    // Nothing when the question was dismissed.
    QCoro::Task<std::optional<ProductionPrintScheduleChoice>> askProductionPrintSchedule(RoomTableState session);

signals:
    void tableIdChanged();
    void changed();
    // The page leaves the navigator.
    void closeRequested();
    // Open the picker with these properties and call pickerClosed() once it is gone.
    void pickerRequested(const QVariantMap &properties);
    // The payment sheet of the session; not bound yet.
    void endOrderActionsRequested(const QString &tableId);

protected:
    void scopeAttached() override;

private:
    struct Services {
        std::shared_ptr<RoomOrderController> controller;
        std::shared_ptr<OrderPrintPort> port;
        std::shared_ptr<const core::Clock> clock;
        // Shows a snack bar while the page is still shown.
        std::function<void(const QString &)> show;
    };

    void follow();
    void rebuild();
    void onSessionChanged(const std::optional<RoomTableState> &session);
    Services services() const;
    RoomTableState latestSession() const;
    QList<printing::PrinterQueuedJob> queuedJobs() const;
    QList<printing::PrintJob> cloudJobs() const;
    OrderPrintSituation readPrintSituation(const std::optional<RoomTableState> &session) const;
    SendButtonLabel sendLabel() const { return sendButtonLabel(m_print, m_sendAll); }
    void requestClose();

    // The message refusing a send while a print of the role is on its way or failed.
    std::optional<QString> blockMessage(catalog::PrinterRole role) const;
    QCoro::Task<void> runRoleSend(catalog::PrinterRole role);
    QCoro::Task<void> runSuiteClaim();
    QCoro::Task<void> runRetry(catalog::PrinterRole role);
    QCoro::Task<void> runNote(bool duplicate);
    QCoro::Task<void> runPrintScheduledNow();
    QCoro::Task<bool> confirmScheduledPrintChange(bool regenerate);
    QCoro::Task<bool> askYesNo(QString title, QString text);
    static QCoro::Task<void> refreshScheduledPrintsAfterMutation(Services services,
                                                                 QList<printing::PrinterQueuedJob> scheduledJobs,
                                                                 QString tableId);
    static QCoro::Task<QString> retryFailedQueuedPrintsForRole(Services services,
                                                               QList<FailedPrintRetryCandidate> candidates,
                                                               catalog::PrinterRole role, QString tableId);

    QString m_tableId;
    std::optional<RoomTableState> m_session;
    OrderPrintSituation m_print;
    bool m_sendAll = false;
    PrintMenuFlags m_flags;
    bool m_closing = false;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<core::Deferred<void>> m_pickerClosed;
    PageGuard m_guard;
    OverlayChannel *m_overlays;
};

} // namespace orders
