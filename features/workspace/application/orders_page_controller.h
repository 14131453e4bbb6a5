#pragma once

#include "orders_filters_store.h"

#include "features/orders/domain/room_table_state.h"
#include "features/payment/domain/cash_register_settings.h"
#include "features/printing/domain/printer_queued_job.h"
#include "features/printing/domain/room_ticket_preview_mode.h"
#include "features/workspace/domain/orders_page_content.h"
#include "features/workspace/domain/tickets_filters.h"
#include "platform/state/async_value.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include "platform/plugins/share_plugin.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>
#include <optional>

namespace state {
class ProviderContainer;
}

namespace workspace {

enum class CashWorkspace { caisse, tickets };

// The unpaid and paid shown sessions of the cash workspace, newest first, cut to its limit.
struct CashSections {
    QList<orders::RoomTableState> unpaid;
    QList<orders::RoomTableState> paid;
    int unpaidCount = 0;
};

// The state of the orders page: its four sources, the filters (kept on the device), the
// selection, the workspace and the figures, recomputed from scratch at each change of a
// source or a filter. Asynchronous work holds a QPointer to it and stops once it is gone.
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
    // False while only the first rows of the list are in (or none yet): the figures, which
    // need every row, are not known.
    bool listComplete() const { return m_listComplete; }
    bool buildFailed() const { return m_buildFailed; }
    // True once the stored filters have been put back, or the defaults after a failed read.
    bool filtersLoaded() const { return m_filtersLoaded; }
    CashWorkspace workspace() const { return m_workspace; }
    std::optional<QString> selectedId() const { return m_selectedId; }
    const TicketsFilterValues &filters() const { return m_filters; }
    QString minAmountText() const { return m_minAmountText; }
    QString maxAmountText() const { return m_maxAmountText; }
    printing::RoomTicketPreviewMode previewMode() const { return m_previewMode; }
    const QHash<QString, QString> &suffixes() const { return m_suffixes; }
    std::optional<QString> suffixFor(const QString &sessionId) const;
    const QList<printing::PrinterQueuedJob> &queuedJobs() const { return m_jobs; }
    const payment::CashRegisterSettings &cashSettings() const { return m_cashSettings; }
    QDateTime now() const;
    CashSections cashSections(bool compact) const;
    bool isCashPrintInFlight(const QString &sessionId) const { return m_cashPrintsInFlight.contains(sessionId); }

    // Edits of the filters; each rebuilds and saves in the background. Text edits made
    // while stored texts are being put back do nothing.
    void setFilter(TicketsFilter value);
    void setPeriodFilter(TicketsPeriodFilter value);
    void setServiceFilter(TicketsServiceFilter value);
    void setSearchText(const QString &text);
    // A text that is not a finite decimal keeps the bound as it was and saves nothing.
    void setMinAmountText(const QString &text);
    void setMaxAmountText(const QString &text);
    void resetFilters();

    void setWorkspace(CashWorkspace workspace);
    void selectTicket(const QString &sessionId);
    void setPreviewMode(printing::RoomTicketPreviewMode mode);
    // Tickets workspace with the session selected; when compact, its sheet after this frame.
    void openTicketFromCash(const QString &sessionId, bool compact);
    // The error view's way out: stored filters deleted, defaults back.
    QCoro::Task<void> resetFromErrorView();

    QCoro::Task<void> loadStoredFilters();
    void persistFiltersInBackground();
    QCoro::Task<void> exportFilteredTickets();
    QCoro::Task<void> openCashDrawer();

    // The set of cash notes being printed, shared by every print button of the page.
    bool beginCashPrint(const QString &sessionId);
    void endCashPrint(const QString &sessionId);
    void clearSelectionIf(const QString &sessionId);
    void showMessage(const QString &message) { emit messageShown(message); }
    state::ProviderContainer &container() const { return m_container; }

signals:
    void contentChanged();
    void filterTextsChanged();
    void messageShown(const QString &message);
    void detailSheetRequested(const QString &sessionId);

private:
    void showFirstRows(const state::AsyncValue<QList<orders::RoomTableState>> &value);
    void showWholeList(const state::AsyncValue<QList<orders::RoomTableState>> &value);
    void dropFirstRows();
    void rebuild();
    void buildContent();
    void setAmountText(QString &fieldText, std::optional<double> &bound, const QString &text);
    void runWithSuppressedFilterTextCallbacks(const std::function<void()> &action);
    void clearFilterTexts();
    void restoreDefaults();
    static QCoro::Task<void> persistFiltersSafely(std::shared_ptr<OrdersFiltersStore> store, StoredFilters filters,
                                                  ErrorReporter report);
    StoredFilters storedFilters() const;

    state::ProviderContainer &m_container;
    Options m_options;
    // Shared with saves still running when the page goes.
    std::shared_ptr<OrdersFiltersStore> m_filtersStore;
    std::vector<state::Subscription> m_subscriptions;
    // The first rows' own stream, dropped once the whole list is in.
    std::optional<state::Subscription> m_firstRows;
    bool m_listComplete = false;
    bool m_firstRowsFailed = false;

    QList<orders::RoomTableState> m_recent;
    QHash<QString, QString> m_suffixes;
    QList<printing::PrinterQueuedJob> m_jobs;
    payment::CashRegisterSettings m_cashSettings;

    TicketsFilterValues m_filters;
    QString m_minAmountText;
    QString m_maxAmountText;
    bool m_restoring = false;
    std::optional<QString> m_selectedId;
    printing::RoomTicketPreviewMode m_previewMode = printing::RoomTicketPreviewMode::caisse;
    CashWorkspace m_workspace = CashWorkspace::tickets;
    QSet<QString> m_cashPrintsInFlight;
    OrdersPageContent m_content;
    bool m_buildFailed = false;
    bool m_filtersLoaded = false;
};

} // namespace workspace
