/*
 * Joins the sources, filters, selection and cash prints into one page content. A change in one of
 * these parts leads to rebuild(), which computes the content anew and emits contentChanged()
 * whether or not the build succeeded. The cash sections and the export then read that content
 * instead of filtering again. start() comes after construction: it starts the sources, builds a
 * first content, then loads the stored filters, whose restoration rebuilds once more.
 */
#include "orders_page_controller.h"

#include "core/device/device_providers.h"
#include "features/workspace/domain/ticket_dates.h"
#include "features/workspace/domain/tickets_export.h"
#include "platform/state/provider_container.h"

#include <algorithm>

namespace workspace {

namespace {

QList<orders::RoomTableState> newestFirstCut(QList<orders::RoomTableState> sessions, int limit)
{
    // The stable sort keeps sessions of the same moment in their incoming order, so rows do not
    // swap places between rebuilds.
    std::stable_sort(sessions.begin(), sessions.end(), [](const auto &a, const auto &b) {
        return sessionMomentOrEpoch(a) > sessionMomentOrEpoch(b);
    });
    // Without this test, resize() would pad a shorter list with default-made sessions.
    if (sessions.size() > limit)
        sessions.resize(limit);
    return sessions;
}

} // namespace

// Members are built in the order the class declares them. m_options comes first because the parts
// take its reporter, the parameter having been moved from; m_sources comes before m_prints, which
// keeps a reference to it.
OrdersPageController::OrdersPageController(state::ProviderContainer &container, Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_sources(container, m_options.report),
      m_filters(std::make_shared<OrdersFiltersStore>(container.read(core::keyValueStoreProvider), m_options.report),
                m_options.report),
      m_prints(container, m_sources)
{
    connect(&m_sources, &TicketSources::changed, this, &OrdersPageController::rebuild);
    connect(&m_filters, &TicketFilterState::changed, this, &OrdersPageController::rebuild);
    connect(&m_filters, &TicketFilterState::restored, this, [this] {
        // The workspace is not kept: stored or default filters open on the tickets.
        m_selection.showTickets();
        // Runs after the switch to the tickets, so the content is built with the restored filters.
        rebuild();
    });
    connect(&m_selection, &TicketSelection::changed, this, &OrdersPageController::rebuild);
    connect(&m_selection, &TicketSelection::workspaceChosen, &m_filters, &TicketFilterState::persistFiltersInBackground);
    connect(&m_selection, &TicketSelection::detailSheetRequested, this, &OrdersPageController::detailSheetRequested);
    connect(&m_prints, &CashPrints::changed, this, &OrdersPageController::rebuild);
    connect(&m_prints, &CashPrints::messageShown, this, &OrdersPageController::messageShown);
}

// The QObject base would drop these connections too, but only after the members are destroyed,
// which is too late for a signal sent by a part on its way out.
OrdersPageController::~OrdersPageController()
{
    // The parts go after this body: nothing they announce meanwhile rebuilds a half-gone page.
    for (const QObject *part : std::initializer_list<const QObject *>{&m_sources, &m_filters, &m_selection, &m_prints})
        part->disconnect(this);
}

void OrdersPageController::start()
{
    m_sources.start();
    rebuild();
    m_filters.loadStoredFilters();
}

void OrdersPageController::rebuild()
{
    // When buildOrdersPageContent() throws, the assignment never happens: m_content keeps the
    // previous content and buildFailed() turns true until a later build succeeds.
    try {
        buildContent();
        m_buildFailed = false;
    } catch (const std::exception &error) {
        m_options.report(QStringLiteral("while building tickets page"), QString::fromStdString(error.what()));
        m_buildFailed = true;
    }
    emit contentChanged();
}

void OrdersPageController::buildContent()
{
    // The selection follows the list without a second rebuild.
    const std::optional<QString> selectedId = m_selection.selectedId();
    m_content = buildOrdersPageContent(m_sources.recent(), m_filters.filters(), selectedId, m_sources.now());
    const std::optional<QString> shown = m_content.selected ? std::optional(m_content.selected->id) : std::nullopt;
    if (!m_sources.listComplete() && selectedId && shown != selectedId) {
        // A selection beyond the first rows waits for the whole list rather than falling to the first.
        m_content.selected.reset();
        // m_selection is left as it is, so the same id is looked for again at the next rebuild.
        // Once the list is complete, follow() adopts whatever the content shows, or nothing.
        return;
    }
    m_selection.follow(shown);
}

CashSections OrdersPageController::cashSections(bool compact) const
{
    const int limit = compact ? 4 : 6;
    QList<orders::RoomTableState> unpaid;
    QList<orders::RoomTableState> paid;
    for (const orders::RoomTableState &session : m_content.filtered)
        (session.isPaid ? paid : unpaid).append(session);
    // Counted before the cut and before the list is moved away: with 9 unpaid sessions in compact
    // mode, 4 rows are returned and unpaidCount is 9.
    const int unpaidCount = int(unpaid.size());
    return {newestFirstCut(std::move(unpaid), limit), newestFirstCut(std::move(paid), limit), unpaidCount};
}

QCoro::Task<void> OrdersPageController::exportFilteredTickets()
{
    // The first rows alone would export part of the list.
    if (!m_sources.listComplete())
        co_return;
    const QString text = buildTicketsExportText(m_content.filtered, filtersSummaryLabel(m_filters.filters()));
    // With no share function set, the outcome counts as Failed and the text goes to the clipboard
    // function, if there is one.
    const plugins::ShareOutcome outcome =
        m_options.share ? m_options.share(text, kTicketsExportSubject) : plugins::ShareOutcome::Failed;
    if (outcome == plugins::ShareOutcome::Shared) {
        showMessage(QStringLiteral("Export pret a partager."));
        co_return;
    }
    // An outcome other than Shared or Failed means the share function has already copied the text,
    // so it is not copied twice.
    if (outcome == plugins::ShareOutcome::Failed && m_options.copyToClipboard)
        m_options.copyToClipboard(text);
    showMessage(QStringLiteral("Export copie dans le presse-papiers."));
}

} // namespace workspace
