#pragma once

#include "order_page_context.h"
#include "order_page_view.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace ordering {

// Print now (no time) or at the time chosen before the delivery.
struct ProductionPrintScheduleChoice {
    std::optional<QDateTime> scheduledAt;
};

// "Envoyer" and the print menu beside it: what they show, the sends and prints they run
// through the production service, and which of them is in flight.
class OrderSendMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(int badgeCount READ badgeCount NOTIFY changed)
    Q_PROPERTY(bool sendActive READ sendActive NOTIFY changed)
    Q_PROPERTY(bool menuEnabled READ menuEnabled NOTIFY changed)
    // {id, label, value (an OrderKinds.PrintMenuAction), enabled}
    Q_PROPERTY(kit::MapRowsModel *entries READ entries CONSTANT)

public:
    OrderSendMenu(OrderPageContext &page, QObject *parent);

    QString buttonText() const { return m_label.buttonText; }
    int badgeCount() const { return m_label.badgeCount; }
    bool sendActive() const { return m_label.isActive; }
    bool menuEnabled() const { return m_menuEnabled; }
    kit::MapRowsModel *entries() { return &m_entries; }

    // Shows the page's session and print situation; an entry is enabled only while the menu is.
    void refresh();

    Q_INVOKABLE void send() { runSend(); }
    Q_INVOKABLE void choose(ordering::OrderKinds::PrintMenuAction action) { runEntry(action); }

    QCoro::Task<void> runSend();
    QCoro::Task<void> runEntry(OrderKinds::PrintMenuAction action);

signals:
    void changed();

private:
    // Nothing when the question was dismissed.
    QCoro::Task<std::optional<ProductionPrintScheduleChoice>> askProductionPrintSchedule(orders::RoomTableState session);
    // Runs a print action while its flag holds the menu, and shows its message.
    QCoro::Task<void> runWhileFlagged(bool &flag, std::function<QCoro::Task<QString>()> action);
    QCoro::Task<void> runRoleSend(catalog::PrinterRole role);
    QCoro::Task<void> runSuiteClaim();
    QCoro::Task<void> runRetry(catalog::PrinterRole role);
    // The send button while tickets failed: both roles' failed tickets again.
    QCoro::Task<void> runRetryAll();
    QCoro::Task<void> runNote(bool duplicate);
    QCoro::Task<void> runPrintScheduledNow();

    OrderPageContext &m_page;
    bool m_sendAll = false;
    PrintMenuFlags m_flags;
    SendButtonLabel m_label;
    bool m_menuEnabled = false;
    kit::MapRowsModel m_entries{{"label", "value", "enabled"}};
};

} // namespace ordering
