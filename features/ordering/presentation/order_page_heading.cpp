/*
 * Feeds the top of the order page from a page context held by reference. refresh() rebuilds the
 * chip rows and then emits changed(), while the title and the total are computed from the session
 * at each read.
 */
#include "order_page_heading.h"

#include "core/format/french_format.h"

namespace ordering {

OrderPageHeading::OrderPageHeading(const OrderPageContext &page, QObject *parent) : QObject(parent), m_page(page) {}

void OrderPageHeading::refresh()
{
    QVariantList chips;
    // Without a session the rows are cleared. The id joins icon and label because one icon, such
    // as printerOff, can serve several chips.
    if (m_page.session)
        for (const auto &chip : orderPageChips(*m_page.session, m_page.print))
            chips.append(QVariantMap{{QStringLiteral("id"), chip.icon + QLatin1Char(':') + chip.label},
                                     {QStringLiteral("icon"), chip.icon},
                                     {QStringLiteral("label"), chip.label},
                                     {QStringLiteral("tone"), int(chip.tone)}});
    m_chips.setRows(chips);
    emit changed();
}

QString OrderPageHeading::title() const
{
    return m_page.session ? orderPageTitle(*m_page.session) : QStringLiteral("Commande");
}

QString OrderPageHeading::totalText() const
{
    if (!takeaway())
        return {};
    // What the customer pays: a ticket reopened after its discount shows the discounted total.
    return QStringLiteral("Total commande : ") + core::formatFixed(m_page.session->payableTotal(), 2)
        + QStringLiteral(" EUR");
}

} // namespace ordering
