#include "ticket_filters.h"

#include "features/workspace/application/orders_page_controller.h"

namespace workspace {

namespace {

const QByteArrayList kChipFields{QByteArrayLiteral("label"), QByteArrayLiteral("selected")};

template <typename Values>
QVariantList chipsOf(const Values &values, typename Values::value_type current)
{
    QVariantList chips;
    for (const auto value : values)
        chips.append(QVariantMap{{QStringLiteral("label"), label(value)}, {QStringLiteral("selected"), value == current}});
    return keyedByPlace(chips);
}

template <typename Values>
std::optional<typename Values::value_type> at(const Values &values, int index)
{
    if (index < 0 || index >= int(values.size()))
        return std::nullopt;
    return values[index];
}

} // namespace

TicketFilters::TicketFilters(OrdersPageContext &page, QObject *parent)
    : QObject(parent), m_page(page), m_typeChips(kChipFields), m_periodChips(kChipFields), m_serviceChips(kChipFields)
{
    refresh();
}

void TicketFilters::refresh()
{
    const TicketsFilterValues values = m_page.controller ? m_page.controller->filters() : TicketsFilterValues();
    m_typeChips.setRows(chipsOf(kTicketsFilters, values.filter));
    m_periodChips.setRows(chipsOf(kTicketsPeriodFilters, values.periodFilter));
    m_serviceChips.setRows(chipsOf(kTicketsServiceFilters, values.serviceFilter));
    emit changed();
}

bool TicketFilters::active() const
{
    return m_page.controller && m_page.controller->content().filtersActive;
}

QString TicketFilters::viewText() const
{
    if (!m_page.controller)
        return {};
    return QStringLiteral("Vue : ") + filtersSummaryLabel(m_page.controller->filters());
}

QString TicketFilters::buttonLabel() const
{
    if (!active())
        return QStringLiteral("Filtres");
    return QStringLiteral("Filtres (%1)").arg(activeFiltersCount(m_page.controller->filters()));
}

QString TicketFilters::searchText() const
{
    return m_page.controller ? m_page.controller->filters().searchText : QString();
}

QString TicketFilters::minAmountText() const
{
    return m_page.controller ? m_page.controller->minAmountText() : QString();
}

QString TicketFilters::maxAmountText() const
{
    return m_page.controller ? m_page.controller->maxAmountText() : QString();
}

void TicketFilters::setFilter(int index)
{
    if (const auto value = at(kTicketsFilters, index); value && m_page.controller)
        m_page.controller->setFilter(*value);
}

void TicketFilters::setPeriodFilter(int index)
{
    if (const auto value = at(kTicketsPeriodFilters, index); value && m_page.controller)
        m_page.controller->setPeriodFilter(*value);
}

void TicketFilters::setServiceFilter(int index)
{
    if (const auto value = at(kTicketsServiceFilters, index); value && m_page.controller)
        m_page.controller->setServiceFilter(*value);
}

void TicketFilters::setSearchText(const QString &text)
{
    if (m_page.controller && text != searchText())
        m_page.controller->setSearchText(text);
}

void TicketFilters::setMinAmountText(const QString &text)
{
    if (m_page.controller && text != minAmountText())
        m_page.controller->setMinAmountText(text);
}

void TicketFilters::setMaxAmountText(const QString &text)
{
    if (m_page.controller && text != maxAmountText())
        m_page.controller->setMaxAmountText(text);
}

void TicketFilters::reset()
{
    if (!m_page.controller)
        return;
    m_page.controller->resetFilters();
    emit textsChanged();
}

} // namespace workspace
