/*
 * Feeds the cash workspace from the page's controller. refresh fills the three row models and then
 * emits changed, upon which the text properties are read again; those compute their value on each
 * read and keep nothing. Until the list is complete, amounts show the loading mark and both
 * sections stay empty. Every access allows for a controller that is not there yet.
 */
#include "cash_desk.h"

#include "ticket_views.h"

#include "features/workspace/application/orders_page_controller.h"

namespace workspace {

namespace {

using orders::RoomTableState;

const QByteArrayList kRowFields{QByteArrayLiteral("title"), QByteArrayLiteral("date"), QByteArrayLiteral("amount"),
                                QByteArrayLiteral("paid")};

QVariantList cashRows(const QList<RoomTableState> &sessions, const TicketSources &sources)
{
    QVariantList rows;
    for (const RoomTableState &session : sessions)
        rows.append(cashRowView(session, sources.suffixFor(session.id)));
    return rows;
}

} // namespace

CashDesk::CashDesk(OrdersPageContext &page, QObject *parent)
    : QObject(parent), m_page(page), m_headerChips({QByteArrayLiteral("label"), QByteArrayLiteral("value")}),
      m_unpaidRows(kRowFields), m_paidRows(kRowFields)
{
}

void CashDesk::refresh()
{
    // Without a controller the models keep their rows and changed is not emitted.
    const OrdersPageController *controller = m_page.controller;
    if (!controller)
        return;
    m_headerChips.setRows(keyedByPlace(m_page.figures(cashHeaderChips(controller->content().summary))));
    // The sections are the newest by closing, not the first rows' order: shown once every row is in.
    if (m_page.listComplete()) {
        const CashSections sections = controller->cashSections(m_page.compact);
        m_unpaidRows.setRows(cashRows(sections.unpaid, controller->sources()));
        m_paidRows.setRows(cashRows(sections.paid, controller->sources()));
    } else {
        // Emptying the models also removes rows left from an earlier complete list, which would
        // otherwise stand beside loading figures.
        m_unpaidRows.setRows(QVariantList());
        m_paidRows.setRows(QVariantList());
    }
    // Emitted last, so that whoever reacts to it finds the models already up to date.
    emit changed();
}

QString CashDesk::unpaidSubtitle() const
{
    // The loading text needs a controller; without one the count is 0 and the text says there is
    // no unpaid ticket.
    if (m_page.controller && !m_page.listComplete())
        return QStringLiteral("Chargement des tickets...");
    const int count = m_page.controller ? m_page.controller->cashSections(m_page.compact).unpaidCount : 0;
    if (count == 0)
        return QStringLiteral("Aucun ticket non regle.");
    return m_page.compact ? QStringLiteral("%1 ticket(s) en attente.").arg(count)
                          : QStringLiteral("%1 ticket(s) non regles a encaisser.").arg(count);
}

QString CashDesk::paidSubtitle() const
{
    return QStringLiteral("Couvert: ") + m_page.figure(m_page.controller ? m_page.controller->content().summary.covered : 0.0);
}

QString CashDesk::toCollectLabel() const
{
    return QStringLiteral("A encaisser: ") +
           m_page.figure(m_page.controller ? m_page.controller->content().summary.toCollect : 0.0);
}

QStringList CashDesk::totals() const
{
    if (!m_page.controller)
        return {};
    QStringList totals = cashTotalsTexts(m_page.controller->content().summary);
    // Keeps the label, the colon and the space after it: in "Total: 12" the colon is at 5, so the
    // first 7 characters stay and the mark follows. Each text must therefore contain ": " after
    // its label.
    if (!m_page.listComplete()) {
        // "Label: figure" with the figure not known yet.
        for (QString &total : totals)
            total = total.left(total.indexOf(QLatin1Char(':')) + 2) + kLoadingFigure;
    }
    return totals;
}

bool CashDesk::drawerEnabled() const
{
    // Reads as disabled until the sources exist.
    return m_page.sources() && m_page.sources()->cashSettings().cashDrawerEnabled;
}

void CashDesk::openDrawer()
{
    if (m_page.prints())
        m_page.prints()->openCashDrawer();
}

void CashDesk::openTicket(const QString &sessionId)
{
    // Passes the layout along, since the ticket opens differently when compact. Without a
    // selection the call does nothing.
    if (m_page.selection())
        m_page.selection()->openTicketFromCash(sessionId, m_page.compact);
}

} // namespace workspace
