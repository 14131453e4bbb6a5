#pragma once

#include "cash_prints.h"
#include "orders_filters_store.h"
#include "ticket_filter_state.h"
#include "ticket_selection.h"
#include "ticket_sources.h"

#include "features/orders/domain/room_table_state.h"
#include "features/workspace/domain/orders_page_content.h"
#include "platform/plugins/share_plugin.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace state {
class ProviderContainer;
}

namespace workspace {

// The unpaid and paid shown sessions of the cash workspace, newest first, cut to its limit.
struct CashSections {
    QList<orders::RoomTableState> unpaid;
    QList<orders::RoomTableState> paid;
    int unpaidCount = 0;
};

// The state of the orders page: its sources, its filters, the user's selection and the cash
// notes being printed, each a part of its own. The shown content is recomputed from scratch
// whenever one of them changes. Asynchronous work holds a QPointer to its part and stops
// once it is gone.
class OrdersPageController : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The text handed to the share sheet, which may only have copied it (the desktop).
        std::function<plugins::ShareOutcome(const QString &text, const QString &subject)> share;
        std::function<void(const QString &text)> copyToClipboard;
        ErrorReporter report = reportToDebugOutput;
    };

    OrdersPageController(state::ProviderContainer &container, Options options, QObject *parent = nullptr);
    ~OrdersPageController() override;

    // Subscribes to the sources and loads the stored filters in the background.
    void start();

    const OrdersPageContent &content() const { return m_content; }
    bool buildFailed() const { return m_buildFailed; }
    const TicketSources &sources() const { return m_sources; }
    TicketFilterState &filterState() { return m_filters; }
    TicketSelection &selection() { return m_selection; }
    CashPrints &prints() { return m_prints; }

    CashSections cashSections(bool compact) const;
    QCoro::Task<void> exportFilteredTickets();
    void showMessage(const QString &message) { emit messageShown(message); }
    void hideCurrentMessage() { emit currentMessageHidden(); }

signals:
    void contentChanged();
    void messageShown(const QString &message);
    void currentMessageHidden();
    void detailSheetRequested(const QString &sessionId);

private:
    void rebuild();
    void buildContent();

    Options m_options;
    TicketSources m_sources;
    TicketFilterState m_filters;
    TicketSelection m_selection;
    CashPrints m_prints;
    OrdersPageContent m_content;
    bool m_buildFailed = false;
};

} // namespace workspace
