/*
 * Feeds the ticket cards and the figures above them from the controller's content. A refresh hands
 * the filtered sessions, with their print jobs, title suffixes, search text and selection, to the
 * card model, then rebuilds both rows of figures from one summary. The texts depend on whether the
 * list is complete, so that partial data is not shown as a final result.
 */
#include "ticket_list.h"

#include "ticket_views.h"

#include "features/workspace/application/orders_page_controller.h"

namespace workspace {

namespace {

const QByteArrayList kMetricFields{QByteArrayLiteral("label"), QByteArrayLiteral("value"), QByteArrayLiteral("icon")};

} // namespace

TicketList::TicketList(OrdersPageContext &page, QObject *parent)
    : QObject(parent), m_page(page), m_summaryMetrics(kMetricFields), m_quickStats(kMetricFields)
{
}

void TicketList::refresh()
{
    const OrdersPageController *controller = m_page.controller;
    if (!controller)
        return;
    const OrdersPageContent &content = controller->content();
    const TicketSources &sources = *m_page.sources();
    m_tickets.setContent({content.filtered, sources.queuedJobs(), sources.suffixes(),
                          m_page.filterState()->filters().searchText, m_page.selection()->selectedId(), sources.now()});
    // The namespace is spelled out because the member summaryMetrics() would otherwise hide the
    // free function of that name.
    m_summaryMetrics.setRows(keyedByPlace(m_page.figures(workspace::summaryMetrics(content.summary))));
    m_quickStats.setRows(keyedByPlace(m_page.figures(quickStatsChips(content.summary))));
    emit changed();
}

int TicketList::count() const
{
    return m_page.controller ? int(m_page.controller->content().filtered.size()) : 0;
}

QString TicketList::countText() const
{
    // Before the list is complete the size covers only part of it, so the loading mark is shown
    // instead, and buttonLabel repeats it.
    return complete() ? QString::number(count()) : kLoadingFigure;
}

QString TicketList::buttonLabel() const
{
    return QStringLiteral("Tickets (%1)").arg(countText());
}

QString TicketList::emptyText() const
{
    if (!m_page.controller)
        return emptyTicketsText(false, false);
    // Tested before the content, since an empty list that is still loading does not yet mean there
    // are no sessions.
    if (!complete())
        return QStringLiteral("Chargement des tickets...");
    const OrdersPageContent &content = m_page.controller->content();
    return emptyTicketsText(!content.recent.isEmpty(), content.filtersActive);
}

void TicketList::exportFiltered()
{
    if (m_page.controller)
        m_page.controller->exportFilteredTickets();
}

} // namespace workspace
