#include "orders_page_model.h"

#include "ticket_views.h"

#include "core/widgets/kit/page_kit.h"
#include "core/widgets/kit/snack_bar_messenger.h"
#include "features/payment/application/payment_flow_services.h"
#include "features/printing/application/room_print_service_providers.h"
#include "features/workspace/domain/discount_input.h"
#include "features/workspace/domain/euro_text.h"
#include "features/workspace/domain/orders_layout.h"
#include "features/workspace/domain/related_tickets.h"
#include "features/workspace/domain/ticket_print_jobs.h"
#include "platform/plugins/share_plugin.h"
#include "platform/state/provider_container.h"

#include <QClipboard>
#include <QGuiApplication>

namespace workspace {

namespace {

using orders::RoomTableState;
using printing::RoomTicketPreviewMode;

template <typename Values>
QVariantList chipsOf(const Values &values, typename Values::value_type current)
{
    QVariantList chips;
    for (const auto value : values)
        chips.append(QVariantMap{{QStringLiteral("label"), label(value)}, {QStringLiteral("selected"), value == current}});
    return chips;
}

template <typename Values>
std::optional<typename Values::value_type> at(const Values &values, int index)
{
    if (index < 0 || index >= int(values.size()))
        return std::nullopt;
    return values[index];
}

QVariantList cashRows(const QList<RoomTableState> &sessions, const OrdersPageController &page)
{
    QVariantList rows;
    for (const RoomTableState &session : sessions)
        rows.append(cashRowView(session, page.suffixFor(session.id)));
    return rows;
}

// A figure not known until every row is in.
const QString kLoadingFigure = QStringLiteral("\u2026");

QVariantList loadingMetrics(QVariantList metrics)
{
    for (QVariant &metric : metrics) {
        QVariantMap shown = metric.toMap();
        shown.insert(QStringLiteral("value"), kLoadingFigure);
        metric = shown;
    }
    return metrics;
}

std::optional<RoomTicketPreviewMode> previewModeOf(int mode)
{
    if (mode < 0 || mode > int(RoomTicketPreviewMode::caisse))
        return std::nullopt;
    return RoomTicketPreviewMode(mode);
}

} // namespace

OrdersPageModel::OrdersPageModel(QObject *parent) : ScopedViewModel(parent) {}

OrdersPageModel::~OrdersPageModel() = default;

void OrdersPageModel::scopeAttached()
{
    state::ProviderContainer &container = *this->container();
    OrdersPageController::Options options;
    if (auto *sharePlugin = container.read(payment::sharePluginProvider)) {
        options.share = [sharePlugin](const QString &text, const QString &subject) {
            return sharePlugin->shareText(text, subject);
        };
    }
    options.copyToClipboard = [](const QString &text) {
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    m_actions.reset();
    m_controller = std::make_unique<OrdersPageController>(container, std::move(options));
    connect(m_controller.get(), &OrdersPageController::contentChanged, this, &OrdersPageModel::refresh);
    connect(m_controller.get(), &OrdersPageController::filterTextsChanged, this, &OrdersPageModel::filterTextsChanged);
    connect(m_controller.get(), &OrdersPageController::messageShown, this, &OrdersPageModel::showMessage);
    connect(m_controller.get(), &OrdersPageController::detailSheetRequested, this, &OrdersPageModel::detailSheetRequested);
    m_controller->start();
}

void OrdersPageModel::showMessage(const QString &message)
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
}

void OrdersPageModel::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(width, m_windowWidth))
        return;
    m_windowWidth = width;
    emit layoutChanged();
}

void OrdersPageModel::setWindowHeight(qreal height)
{
    if (qFuzzyCompare(height, m_windowHeight))
        return;
    m_windowHeight = height;
    emit layoutChanged();
}

void OrdersPageModel::setBodyWidth(qreal width)
{
    const bool hadPanel = sidePanel();
    m_bodyWidth = width;
    emit layoutChanged();
    if (hadPanel != sidePanel())
        refresh();
}

bool OrdersPageModel::compact() const
{
    return useCompactOrdersLayout(m_windowWidth, m_windowHeight);
}

bool OrdersPageModel::sidePanel() const
{
    return showsSidePanel(m_bodyWidth);
}

void OrdersPageModel::refresh()
{
    if (!m_controller)
        return;
    const OrdersPageContent &content = m_controller->content();
    m_tickets.setContent({content.filtered, m_controller->queuedJobs(), m_controller->suffixes(),
                          m_controller->filters().searchText, m_controller->selectedId(), m_controller->now()});
    m_detail = sidePanel() && content.selected ? detailOf(*content.selected, m_controller->previewMode()) : QVariantMap();
    emit contentChanged();
}

QVariantMap OrdersPageModel::detailOf(const RoomTableState &ticket, RoomTicketPreviewMode mode) const
{
    TicketDetailInput input;
    input.ticket = ticket;
    input.suffix = m_controller->suffixFor(ticket.id);
    input.previewMode = mode;
    input.preview = container()->read(printing::roomPrintServiceProvider)->buildPreview(mode, ticket, true);
    input.jobs = jobsForTicket(m_controller->queuedJobs(), ticket.id);
    input.related = findRelatedTickets(m_controller->content().recent, ticket);
    input.settings = m_controller->cashSettings();
    input.now = m_controller->now();
    return ticketDetailView(input);
}

QVariantMap OrdersPageModel::detailFor(const QString &sessionId, int previewMode) const
{
    const std::optional<RoomTableState> session = recentSession(sessionId);
    const std::optional<RoomTicketPreviewMode> mode = previewModeOf(previewMode);
    if (!m_controller || !session || !mode)
        return {};
    return detailOf(*session, *mode);
}

std::optional<RoomTableState> OrdersPageModel::recentSession(const QString &sessionId) const
{
    if (!m_controller)
        return std::nullopt;
    for (const RoomTableState &session : m_controller->content().recent)
        if (session.id == sessionId)
            return session;
    return std::nullopt;
}

bool OrdersPageModel::buildFailed() const
{
    return m_controller && m_controller->buildFailed();
}

int OrdersPageModel::workspace() const
{
    return m_controller && m_controller->workspace() == CashWorkspace::caisse ? 0 : 1;
}

int OrdersPageModel::filteredCount() const
{
    return m_controller ? int(m_controller->content().filtered.size()) : 0;
}

QString OrdersPageModel::filteredCountText() const
{
    return listComplete() ? QString::number(filteredCount()) : kLoadingFigure;
}

QString OrdersPageModel::ticketsButtonLabel() const
{
    return QStringLiteral("Tickets (%1)").arg(filteredCountText());
}

QString OrdersPageModel::euroFigure(double amount) const
{
    return listComplete() ? formatEuros(amount) : kLoadingFigure;
}

QString OrdersPageModel::toCollectLabel() const
{
    return QStringLiteral("A encaisser: ") + euroFigure(m_controller ? m_controller->content().summary.toCollect : 0.0);
}

QVariantList OrdersPageModel::summaryMetrics() const
{
    if (!m_controller)
        return {};
    const QVariantList metrics = workspace::summaryMetrics(m_controller->content().summary);
    return listComplete() ? metrics : loadingMetrics(metrics);
}

QVariantList OrdersPageModel::quickStats() const
{
    if (!m_controller)
        return {};
    const QVariantList chips = workspace::quickStatsChips(m_controller->content().summary);
    return listComplete() ? chips : loadingMetrics(chips);
}

bool OrdersPageModel::filtersActive() const
{
    return m_controller && m_controller->content().filtersActive;
}

QString OrdersPageModel::viewFiltersText() const
{
    if (!m_controller)
        return {};
    return QStringLiteral("Vue : ") + filtersSummaryLabel(m_controller->filters());
}

QString OrdersPageModel::filtersButtonLabel() const
{
    if (!filtersActive())
        return QStringLiteral("Filtres");
    return QStringLiteral("Filtres (%1)").arg(activeFiltersCount(m_controller->filters()));
}

QVariantList OrdersPageModel::typeChips() const
{
    return chipsOf(kTicketsFilters, m_controller ? m_controller->filters().filter : TicketsFilter::all);
}

QVariantList OrdersPageModel::periodChips() const
{
    return chipsOf(kTicketsPeriodFilters, m_controller ? m_controller->filters().periodFilter : TicketsPeriodFilter::all);
}

QVariantList OrdersPageModel::serviceChips() const
{
    return chipsOf(kTicketsServiceFilters,
                   m_controller ? m_controller->filters().serviceFilter : TicketsServiceFilter::all);
}

QString OrdersPageModel::searchText() const
{
    return m_controller ? m_controller->filters().searchText : QString();
}

QString OrdersPageModel::minAmountText() const
{
    return m_controller ? m_controller->minAmountText() : QString();
}

QString OrdersPageModel::maxAmountText() const
{
    return m_controller ? m_controller->maxAmountText() : QString();
}

QString OrdersPageModel::emptyText() const
{
    if (m_controller && !listComplete())
        return QStringLiteral("Chargement des tickets...");
    return m_controller ? emptyTicketsText(!m_controller->content().recent.isEmpty(), filtersActive())
                        : emptyTicketsText(false, false);
}

QString OrdersPageModel::selectedId() const
{
    return m_controller ? m_controller->selectedId().value_or(QString()) : QString();
}

QVariantMap OrdersPageModel::detail() const
{
    return m_detail;
}

int OrdersPageModel::previewMode() const
{
    return int(m_controller ? m_controller->previewMode() : RoomTicketPreviewMode::caisse);
}

QVariantList OrdersPageModel::cashHeaderChips() const
{
    if (!m_controller)
        return {};
    const QVariantList chips = workspace::cashHeaderChips(m_controller->content().summary);
    return listComplete() ? chips : loadingMetrics(chips);
}

// The cash sections are the newest by closing, not the first rows' order: shown once every row is in.
QVariantList OrdersPageModel::unpaidRows() const
{
    return listComplete() ? cashRows(m_controller->cashSections(compact()).unpaid, *m_controller) : QVariantList();
}

QVariantList OrdersPageModel::paidRows() const
{
    return listComplete() ? cashRows(m_controller->cashSections(compact()).paid, *m_controller) : QVariantList();
}

QString OrdersPageModel::unpaidSubtitle() const
{
    if (m_controller && !listComplete())
        return QStringLiteral("Chargement des tickets...");
    const int count = m_controller ? m_controller->cashSections(compact()).unpaidCount : 0;
    if (count == 0)
        return QStringLiteral("Aucun ticket non regle.");
    return compact() ? QStringLiteral("%1 ticket(s) en attente.").arg(count)
                     : QStringLiteral("%1 ticket(s) non regles a encaisser.").arg(count);
}

QString OrdersPageModel::paidSubtitle() const
{
    return QStringLiteral("Couvert: ") + euroFigure(m_controller ? m_controller->content().summary.covered : 0.0);
}

QStringList OrdersPageModel::cashTotals() const
{
    if (!m_controller)
        return {};
    QStringList totals = cashTotalsTexts(m_controller->content().summary);
    if (!listComplete()) {
        // "Label: figure" with the figure not known yet.
        for (QString &total : totals)
            total = total.left(total.indexOf(QLatin1Char(':')) + 2) + kLoadingFigure;
    }
    return totals;
}

bool OrdersPageModel::cashDrawerEnabled() const
{
    return m_controller && m_controller->cashSettings().cashDrawerEnabled;
}

void OrdersPageModel::setWorkspace(int workspace)
{
    if (m_controller && (workspace == 0 || workspace == 1))
        m_controller->setWorkspace(workspace == 0 ? CashWorkspace::caisse : CashWorkspace::tickets);
}

void OrdersPageModel::setFilter(int index)
{
    if (const auto value = at(kTicketsFilters, index); value && m_controller)
        m_controller->setFilter(*value);
}

void OrdersPageModel::setPeriodFilter(int index)
{
    if (const auto value = at(kTicketsPeriodFilters, index); value && m_controller)
        m_controller->setPeriodFilter(*value);
}

void OrdersPageModel::setServiceFilter(int index)
{
    if (const auto value = at(kTicketsServiceFilters, index); value && m_controller)
        m_controller->setServiceFilter(*value);
}

void OrdersPageModel::setSearchText(const QString &text)
{
    if (m_controller && text != searchText())
        m_controller->setSearchText(text);
}

void OrdersPageModel::setMinAmountText(const QString &text)
{
    if (m_controller && text != minAmountText())
        m_controller->setMinAmountText(text);
}

void OrdersPageModel::setMaxAmountText(const QString &text)
{
    if (m_controller && text != maxAmountText())
        m_controller->setMaxAmountText(text);
}

void OrdersPageModel::resetFilters()
{
    if (!m_controller)
        return;
    m_controller->resetFilters();
    emit filterTextsChanged();
}

void OrdersPageModel::resetFromErrorView()
{
    if (m_controller)
        m_controller->resetFromErrorView();
}

void OrdersPageModel::exportFiltered()
{
    if (m_controller)
        m_controller->exportFilteredTickets();
}

void OrdersPageModel::openCashDrawer()
{
    if (m_controller)
        m_controller->openCashDrawer();
}

void OrdersPageModel::select(const QString &sessionId)
{
    if (!m_controller)
        return;
    m_controller->selectTicket(sessionId);
    if (!sidePanel())
        emit detailSheetRequested(sessionId);
}

void OrdersPageModel::openTicketFromCash(const QString &sessionId)
{
    if (m_controller)
        m_controller->openTicketFromCash(sessionId, compact());
}

void OrdersPageModel::setPreviewMode(int mode)
{
    if (const auto value = previewModeOf(mode); value && m_controller)
        m_controller->setPreviewMode(*value);
}

const TicketActions &OrdersPageModel::actions()
{
    if (!m_actions) {
        TicketActionServices services = TicketActionServices::fromContainer(*container());
        services.copyToClipboard = [](const QString &text) {
            if (auto *clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        };
        QPointer<OrdersPageModel> self(this);
        services.openOrderPage = [self](const QString &sessionId) {
            if (!self || !self->container())
                return;
            if (const OrderPageOpener open = self->container()->read(orderPageOpenerProvider))
                open(self->scope(), sessionId);
        };
        m_actions.emplace(*m_controller, std::move(services));
    }
    return *m_actions;
}

void OrdersPageModel::runAction(const QString &action, const QString &sessionId)
{
    const std::optional<RoomTableState> session = recentSession(sessionId);
    if (!session)
        return;
    const TicketActions &ticket = actions();
    if (action == QLatin1String("printPreview"))
        ticket.printPreviewTicket(*session, m_controller->previewMode());
    else if (action == QLatin1String("share"))
        ticket.shareTicket(*session, m_controller->suffixFor(sessionId));
    else if (action == QLatin1String("printNote") || action == QLatin1String("printDuplicateNote"))
        ticket.printCashTicket(*session, action == QLatin1String("printDuplicateNote"));
    else if (action == QLatin1String("printBar"))
        ticket.printProductionTicket(*session, printing::PrinterRole::bar);
    else if (action == QLatin1String("printKitchen"))
        ticket.printProductionTicket(*session, printing::PrinterRole::cuisine);
    else if (action == QLatin1String("markUnpaid"))
        ticket.markTicketUnpaid(*session);
    else if (action == QLatin1String("clearDiscount"))
        ticket.clearDiscount(*session);
    else if (action == QLatin1String("openCashDrawer"))
        m_controller->openCashDrawer();
    else if (action == QLatin1String("retryFailed"))
        ticket.retryFailedPrints(*session);
    else if (action == QLatin1String("retryFailed-note"))
        ticket.retryFailedPrintsForMode(*session, RoomTicketPreviewMode::caisse);
    else if (action == QLatin1String("retryFailed-bar"))
        ticket.retryFailedPrintsForMode(*session, RoomTicketPreviewMode::bar);
    else if (action == QLatin1String("retryFailed-cuisine"))
        ticket.retryFailedPrintsForMode(*session, RoomTicketPreviewMode::cuisine);
    else if (action == QLatin1String("reopen"))
        ticket.reopenTicket(*session);
    else if (action == QLatin1String("duplicate"))
        ticket.duplicateTicket(*session);
}

void OrdersPageModel::printCashTicket(const QString &sessionId)
{
    runAction(QStringLiteral("printNote"), sessionId);
}

void OrdersPageModel::markPaid(const QString &sessionId, const QString &methodKey)
{
    const std::optional<RoomTableState> session = recentSession(sessionId);
    if (!session)
        return;
    for (const payment::CashPaymentMethod &method : m_controller->cashSettings().enabledPaymentMethods())
        if (method.key == methodKey) {
            actions().markTicketPaid(*session, method);
            return;
        }
}

void OrdersPageModel::applyDiscountChip(const QString &sessionId, double percent)
{
    if (const std::optional<RoomTableState> session = recentSession(sessionId))
        actions().applyDiscountPercent(*session, percent, m_controller->cashSettings().maxDiscountPercent);
}

QString OrdersPageModel::applyDiscountPercentText(const QString &sessionId, const QString &text)
{
    const std::optional<double> percent = parseDiscountInput(text);
    if (!percent)
        return kInvalidDiscountPercent;
    applyDiscountChip(sessionId, *percent);
    return {};
}

QString OrdersPageModel::applyDiscountAmountText(const QString &sessionId, const QString &text)
{
    const std::optional<double> amount = parseDiscountInput(text);
    if (!amount)
        return kInvalidDiscountAmount;
    if (const std::optional<RoomTableState> session = recentSession(sessionId))
        actions().applyDiscountAmount(*session, *amount);
    return {};
}

} // namespace workspace
