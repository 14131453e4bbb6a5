#include "orders_page_controller.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/application/room_table_duplicate_providers.h"
#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/workspace/domain/ticket_dates.h"
#include "features/workspace/domain/tickets_export.h"
#include "platform/state/provider_container.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace workspace {

namespace {

template <typename T>
T valueOr(const state::AsyncValue<T> &value, T fallback)
{
    return value.hasValue() ? value.value() : fallback;
}

QString describe(const std::exception &error)
{
    return QString::fromStdString(error.what());
}

// A stored amount text that is not a number fails the whole load.
std::optional<double> storedAmount(const QString &text)
{
    const ParsedAmount parsed = parseAmountFilter(text);
    if (!parsed.valid)
        throw std::invalid_argument("montant enregistre invalide : " + text.toStdString());
    return parsed.amount;
}

QList<orders::RoomTableState> newestFirstCut(QList<orders::RoomTableState> sessions, int limit)
{
    std::stable_sort(sessions.begin(), sessions.end(), [](const auto &a, const auto &b) {
        return sessionMomentOrEpoch(a) > sessionMomentOrEpoch(b);
    });
    if (sessions.size() > limit)
        sessions.resize(limit);
    return sessions;
}

} // namespace

OrdersPageController::OrdersPageController(state::ProviderContainer &container, Options options, QObject *parent)
    : QObject(parent), m_container(container), m_options(std::move(options)),
      m_filtersStore(std::make_shared<OrdersFiltersStore>(container.read(core::keyValueStoreProvider), m_options.report)),
      m_cashSettings(payment::CashRegisterSettings::defaults())
{
}

OrdersPageController::~OrdersPageController()
{
    dropFirstRows();
}

void OrdersPageController::start()
{
    const auto onFirstRows = [this](const state::AsyncValue<QList<orders::RoomTableState>> &value) {
        showFirstRows(value);
    };
    const auto onSessions = [this](const state::AsyncValue<QList<orders::RoomTableState>> &value) {
        showWholeList(value);
    };
    const auto onJobs = [this](const state::AsyncValue<QList<printing::PrinterQueuedJob>> &value) {
        m_jobs = valueOr(value, QList<printing::PrinterQueuedJob>());
        rebuild();
    };
    const auto onSettings = [this](const state::AsyncValue<payment::CashRegisterSettings> &value) {
        m_cashSettings = valueOr(value, payment::CashRegisterSettings::defaults());
        rebuild();
    };
    const auto onSuffixes = [this](const QHash<QString, QString> &value) {
        m_suffixes = value;
        rebuild();
    };
    // Listened to first: the store answers its short query before the whole list's.
    m_firstRows = m_container.listen(orders::recentClosedRoomTablesHeadProvider, onFirstRows, true);
    m_subscriptions.push_back(m_container.listen(orders::recentClosedRoomTablesProvider, onSessions, true));
    m_subscriptions.push_back(m_container.listen(orders::roomTableDisplaySuffixesProvider, onSuffixes, true));
    m_subscriptions.push_back(m_container.listen(printing::printerQueuedJobsProvider, onJobs, true));
    m_subscriptions.push_back(m_container.listen(payment::cashRegisterSettingsStreamProvider, onSettings, true));
    rebuild();
    loadStoredFilters();
}

QDateTime OrdersPageController::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_container.read(core::clockProvider)->nowMicros() / 1000);
}

std::optional<QString> OrdersPageController::suffixFor(const QString &sessionId) const
{
    const auto found = m_suffixes.constFind(sessionId);
    return found == m_suffixes.constEnd() ? std::nullopt : std::optional(*found);
}

void OrdersPageController::showFirstRows(const state::AsyncValue<QList<orders::RoomTableState>> &value)
{
    if (m_listComplete || m_firstRowsFailed)
        return;
    if (value.hasError()) {
        // Nothing more from that stream: the page waits for the whole list.
        m_options.report(QStringLiteral("while loading the first tickets"), value.errorDetail());
        m_firstRowsFailed = true;
    }
    // Each value replaces the rows shown, so a change since the last one shows at once;
    // after a failure nothing of what came before stays.
    m_recent = valueOr(value, QList<orders::RoomTableState>());
    rebuild();
}

void OrdersPageController::showWholeList(const state::AsyncValue<QList<orders::RoomTableState>> &value)
{
    if (value.isLoading() && !m_listComplete)
        return;
    if (!m_listComplete) {
        m_listComplete = true;
        // Not from inside the container's notification.
        QTimer::singleShot(0, this, [this] { dropFirstRows(); });
    }
    m_recent = valueOr(value, QList<orders::RoomTableState>());
    rebuild();
}

void OrdersPageController::dropFirstRows()
{
    if (!m_firstRows)
        return;
    m_firstRows.reset();
    // Not kept running for nobody: the next page reads its first rows afresh.
    m_container.invalidate(orders::recentClosedRoomTablesHeadProvider);
}

void OrdersPageController::rebuild()
{
    try {
        buildContent();
        m_buildFailed = false;
    } catch (const std::exception &error) {
        m_options.report(QStringLiteral("while building tickets page"), describe(error));
        m_buildFailed = true;
    }
    emit contentChanged();
}

void OrdersPageController::buildContent()
{
    // The selection follows the list without a second rebuild.
    m_content = buildOrdersPageContent(m_recent, m_filters, m_selectedId, now());
    const std::optional<QString> shown = m_content.selected ? std::optional(m_content.selected->id) : std::nullopt;
    if (!m_listComplete && m_selectedId && shown != m_selectedId) {
        // A selection beyond the first rows waits for the whole list rather than falling to the first.
        m_content.selected.reset();
        return;
    }
    m_selectedId = shown;
}

CashSections OrdersPageController::cashSections(bool compact) const
{
    const int limit = compact ? 4 : 6;
    QList<orders::RoomTableState> unpaid;
    QList<orders::RoomTableState> paid;
    for (const orders::RoomTableState &session : m_content.filtered)
        (session.isPaid ? paid : unpaid).append(session);
    const int unpaidCount = int(unpaid.size());
    return {newestFirstCut(std::move(unpaid), limit), newestFirstCut(std::move(paid), limit), unpaidCount};
}

void OrdersPageController::setFilter(TicketsFilter value)
{
    m_filters.filter = value;
    rebuild();
    persistFiltersInBackground();
}

void OrdersPageController::setPeriodFilter(TicketsPeriodFilter value)
{
    m_filters.periodFilter = value;
    rebuild();
    persistFiltersInBackground();
}

void OrdersPageController::setServiceFilter(TicketsServiceFilter value)
{
    m_filters.serviceFilter = value;
    rebuild();
    persistFiltersInBackground();
}

void OrdersPageController::setSearchText(const QString &text)
{
    if (m_restoring)
        return;
    m_filters.searchText = text;
    rebuild();
    persistFiltersInBackground();
}

void OrdersPageController::setMinAmountText(const QString &text)
{
    setAmountText(m_minAmountText, m_filters.minAmount, text);
}

void OrdersPageController::setMaxAmountText(const QString &text)
{
    setAmountText(m_maxAmountText, m_filters.maxAmount, text);
}

void OrdersPageController::setAmountText(QString &fieldText, std::optional<double> &bound, const QString &text)
{
    fieldText = text;
    if (m_restoring)
        return;
    const ParsedAmount parsed = parseAmountFilter(text);
    if (!parsed.valid)
        return;
    bound = parsed.amount;
    rebuild();
    persistFiltersInBackground();
}

void OrdersPageController::runWithSuppressedFilterTextCallbacks(const std::function<void()> &action)
{
    m_restoring = true;
    try {
        action();
    } catch (...) {
        m_restoring = false;
        throw;
    }
    m_restoring = false;
}

void OrdersPageController::clearFilterTexts()
{
    runWithSuppressedFilterTextCallbacks([this] {
        m_minAmountText.clear();
        m_maxAmountText.clear();
        emit filterTextsChanged();
    });
}

void OrdersPageController::restoreDefaults()
{
    m_filters = {};
    m_workspace = CashWorkspace::tickets;
    rebuild();
}

void OrdersPageController::resetFilters()
{
    clearFilterTexts();
    m_filters = {};
    rebuild();
    persistFiltersInBackground();
}

void OrdersPageController::setWorkspace(CashWorkspace workspace)
{
    if (workspace == m_workspace)
        return;
    m_workspace = workspace;
    rebuild();
    persistFiltersInBackground();
}

void OrdersPageController::selectTicket(const QString &sessionId)
{
    m_selectedId = sessionId;
    rebuild();
}

void OrdersPageController::setPreviewMode(printing::RoomTicketPreviewMode mode)
{
    m_previewMode = mode;
    rebuild();
}

void OrdersPageController::openTicketFromCash(const QString &sessionId, bool compact)
{
    m_selectedId = sessionId;
    m_workspace = CashWorkspace::tickets;
    rebuild();
    persistFiltersInBackground();
    if (!compact)
        return;
    // After the tickets workspace has been drawn, and only while the page is there.
    QTimer::singleShot(0, this, [this, sessionId] { emit detailSheetRequested(sessionId); });
}

QCoro::Task<void> OrdersPageController::resetFromErrorView()
{
    QPointer<OrdersPageController> alive(this);
    clearFilterTexts();
    const std::shared_ptr<OrdersFiltersStore> store = m_filtersStore;
    co_await store->deleteBox();
    if (!alive)
        co_return;
    restoreDefaults();
}

QCoro::Task<void> OrdersPageController::loadStoredFilters()
{
    QPointer<OrdersPageController> alive(this);
    const std::shared_ptr<OrdersFiltersStore> store = m_filtersStore;
    try {
        const StoredFilters stored = co_await store->load();
        if (!alive)
            co_return;
        const std::optional<double> minAmount = storedAmount(stored.minAmount);
        const std::optional<double> maxAmount = storedAmount(stored.maxAmount);
        runWithSuppressedFilterTextCallbacks([&] {
            m_minAmountText = stored.minAmount;
            m_maxAmountText = stored.maxAmount;
            emit filterTextsChanged();
        });
        m_filters = {ticketsFilterFromStoredName(stored.filter), periodFilterFromStoredName(stored.periodFilter),
                     serviceFilterFromStoredName(stored.serviceFilter), minAmount, maxAmount, stored.query};
        m_workspace = CashWorkspace::tickets;
        m_filtersLoaded = true;
        rebuild();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        m_options.report(QStringLiteral("while loading stored filters"), describe(error));
        clearFilterTexts();
        m_filtersLoaded = true;
        restoreDefaults();
    }
}

StoredFilters OrdersPageController::storedFilters() const
{
    return {storedName(m_filters.filter),  storedName(m_filters.periodFilter), storedName(m_filters.serviceFilter),
            m_filters.searchText,          m_minAmountText.trimmed(),          m_maxAmountText.trimmed()};
}

void OrdersPageController::persistFiltersInBackground()
{
    // The values are taken now: saves started one after the other each write the state of their time.
    persistFiltersSafely(m_filtersStore, storedFilters(), m_options.report);
}

QCoro::Task<void> OrdersPageController::persistFiltersSafely(std::shared_ptr<OrdersFiltersStore> store,
                                                             StoredFilters filters, ErrorReporter report)
{
    try {
        co_await store->save(filters);
    } catch (const std::exception &error) {
        report(QStringLiteral("while persisting caisse filters"), describe(error));
        qDebug().noquote() << "[OrdersPage] Filter persistence failed: " + describe(error);
    }
}

QCoro::Task<void> OrdersPageController::exportFilteredTickets()
{
    // The first rows alone would export part of the list.
    if (!m_listComplete)
        co_return;
    const QString text = buildTicketsExportText(m_content.filtered, filtersSummaryLabel(m_filters));
    const plugins::ShareOutcome outcome =
        m_options.share ? m_options.share(text, kTicketsExportSubject) : plugins::ShareOutcome::Failed;
    if (outcome == plugins::ShareOutcome::Shared) {
        showMessage(QStringLiteral("Export pret a partager."));
        co_return;
    }
    if (outcome == plugins::ShareOutcome::Failed && m_options.copyToClipboard)
        m_options.copyToClipboard(text);
    showMessage(QStringLiteral("Export copie dans le presse-papiers."));
}

QCoro::Task<void> OrdersPageController::openCashDrawer()
{
    QPointer<OrdersPageController> alive(this);
    const auto controller = m_container.read(payment::cashRegisterSettingsControllerProvider);
    const core::SettingsActionResult result = co_await controller->triggerCashDrawer(m_cashSettings);
    if (alive)
        showMessage(result.message);
}

bool OrdersPageController::beginCashPrint(const QString &sessionId)
{
    if (m_cashPrintsInFlight.contains(sessionId))
        return false;
    m_cashPrintsInFlight.insert(sessionId);
    rebuild();
    return true;
}

void OrdersPageController::endCashPrint(const QString &sessionId)
{
    m_cashPrintsInFlight.remove(sessionId);
    rebuild();
}

void OrdersPageController::clearSelectionIf(const QString &sessionId)
{
    if (m_selectedId == sessionId) {
        m_selectedId.reset();
        rebuild();
    }
}

} // namespace workspace
