#pragma once

#include "order_lines_model.h"
#include "order_page_view.h"
#include "order_send_menu.h"
#include "order_session_bar.h"
#include "overlay_request.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "features/orders/application/room_order_controller.h"
#include "features/printing/application/order_production_service.h"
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
namespace catalog {
class CatalogRepository;
struct CatalogRules;
}

namespace orders {

// Print now (no time) or at the time chosen before the delivery.
struct ProductionPrintScheduleChoice {
    std::optional<QDateTime> scheduledAt;
};

// The order page of one session: its header, its lines in sections, sending to
// production, the print menu and the end of the order. Every change goes through the
// order controller, every print and its rules through the order production service.
class RoomOrderPageModel : public view_model::ScopedViewModel {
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
    Q_PROPERTY(orders::OrderSectionsModel *sections READ sections CONSTANT)
    Q_PROPERTY(orders::OrderSendMenu *sendMenu READ sendMenu CONSTANT)
    Q_PROPERTY(orders::OverlayChannel *overlays READ overlays CONSTANT)
    Q_PROPERTY(orders::OrderSessionBar *sessionBar READ sessionBar CONSTANT)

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
    OrderSectionsModel *sections() const { return m_sections; }
    OrderSendMenu *sendMenu() const { return m_sendMenu; }
    OrderSessionBar *sessionBar() const { return m_sessionBar; }
    OverlayChannel *overlays() const { return m_overlays; }
    const OrderPrintSituation &printSituation() const { return m_print; }

    // "Ajouter": asks first when tickets are scheduled, then asks the view for the picker.
    Q_INVOKABLE void openPicker() { runPicker(); }
    // The view tells when the picker it opened has closed.
    Q_INVOKABLE void pickerClosed();
    Q_INVOKABLE void closeToCashRegister() { runCloseToCashRegister(); }
    Q_INVOKABLE void endOfOrder() { runEndOfOrder(); }
    // Line card gestures, by the id of the card's display line.
    Q_INVOKABLE void lineIncrement(const QString &lineId) { runLineIncrement(lineId); }
    Q_INVOKABLE void lineSwipeLeft(const QString &lineId) { runDecreaseOrDelete(lineId, false); }
    Q_INVOKABLE void lineDoubleTap(const QString &lineId) { runLineDoubleTap(lineId); }
    Q_INVOKABLE void lineSwipeRight(const QString &lineId) { runLineActions(lineId); }
    // A downward drag of the quantity cell; from 220 px/s it opens the quantity dialog.
    Q_INVOKABLE void lineQuantityFlick(const QString &lineId, double velocity);

    QCoro::Task<void> runSend();
    QCoro::Task<void> runMenuEntry(QString value);
    QCoro::Task<void> runPicker();
    QCoro::Task<void> runCloseToCashRegister();
    QCoro::Task<void> runEndOfOrder();
    QCoro::Task<void> runBarAction(QString action);
    QCoro::Task<void> runLineIncrement(QString lineId);
    QCoro::Task<void> runDecreaseOrDelete(QString lineId, bool removeWholeLine);
    QCoro::Task<void> runLineDoubleTap(QString lineId);
    QCoro::Task<void> runLineQuantity(QString lineId);
    // The article actions sheet, then the note flows.
    QCoro::Task<void> runLineActions(QString lineId);
    QCoro::Task<void> runLineNote(QString lineId, bool manual);
    QCoro::Task<void> runLineSupplements(QString lineId);
    QCoro::Task<void> runLineIngredients(QString lineId);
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

protected:
    void scopeAttached() override;

private:
    struct Services {
        std::shared_ptr<RoomOrderController> controller;
        std::shared_ptr<printing::OrderProductionService> production;
        std::shared_ptr<const core::Clock> clock;
        // Shows a snack bar while the page is still shown.
        std::function<void(const QString &)> show;
    };

    void follow();
    void rebuild();
    void rebuildSections();
    void onSessionChanged(const std::optional<RoomTableState> &session);
    Services services() const;
    RoomTableState latestSession() const;
    QList<printing::PrinterQueuedJob> queuedJobs() const;
    QList<printing::PrintJob> cloudJobs() const;
    OrderPrintSituation readPrintSituation(const std::optional<RoomTableState> &session) const;
    bool menuEnabled() const { return !m_sendAll && !m_flags.bar && !m_flags.kitchen && !m_flags.cash; }
    void showSendMenu();
    void showSessionBar();
    void requestClose();
    // The card's line as shown (grouped, quantities summed), from the last build.
    std::optional<RoomOrderLine> displayLine(const QString &lineId) const;
    // The stored line a card's id names: changes and their prompts work on it.
    std::optional<RoomOrderLine> storedLine(const QString &lineId) const;
    QCoro::Task<void> decreaseOrDelete(RoomOrderLine line, bool removeWholeLine);
    QStringList dictionaryNotes() const;
    static QCoro::Task<QList<RoomSelectedSupplement>> loadAvailableSupplementOptions(
        std::shared_ptr<catalog::CatalogRepository> repository, std::optional<catalog::CatalogRules> rules,
        RoomOrderSaleMode saleMode);
    static QVariantMap supplementApplyProperties(qint64 quantity);
    static QCoro::Task<QList<struct ConstituentGroup>> loadConstituentGroups(
        std::shared_ptr<catalog::CatalogRepository> repository, RoomOrderLine line);
    // A two-answer dialog of the given kind: true for its second answer.
    QCoro::Task<bool> askConfirm(QString kind, QString title, QString text);
    // The apply count of a change to a line of several articles; 1 without asking.
    QCoro::Task<std::optional<int>> askNoteApplyQuantity(RoomOrderLine line, QString note);
    static QCoro::Task<void> addToDictionary(state::ProviderContainer *container, QString note);

    QCoro::Task<void> runRoleSend(catalog::PrinterRole role);
    QCoro::Task<void> runSuiteClaim();
    QCoro::Task<void> runRetry(catalog::PrinterRole role);
    QCoro::Task<void> runNote(bool duplicate);
    QCoro::Task<void> runPrintScheduledNow();
    QCoro::Task<bool> confirmScheduledPrintChange(bool regenerate);
    QCoro::Task<bool> askYesNo(QString title, QString text);
    // The trimmed text, or nothing when cancelled.
    QCoro::Task<std::optional<QString>> askText(QVariantMap properties);
    QCoro::Task<void> runClear();
    QCoro::Task<void> runTextSetter(QString action);
    QCoro::Task<void> runCovers();
    QCoro::Task<void> runAttach();
    QCoro::Task<void> runDeliveryChange(bool time);
    // Lets the closed overlay release focus before the next change or dialog.
    static QCoro::Task<void> settleAfterOverlayPop();

    QString m_tableId;
    std::optional<RoomTableState> m_session;
    bool m_seenOpen = false;
    OrderPrintSituation m_print;
    bool m_sendAll = false;
    PrintMenuFlags m_flags;
    bool m_closing = false;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<core::Deferred<void>> m_pickerClosed;
    PageGuard m_guard;
    OverlayChannel *m_overlays;
    OrderSectionsModel *m_sections;
    OrderSendMenu *m_sendMenu;
    OrderSessionBar *m_sessionBar;
};

} // namespace orders
