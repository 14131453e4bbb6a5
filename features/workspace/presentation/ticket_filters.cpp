/*
 * Presents the ticket filters to QML as rows of chips, texts and a count, and passes the user's
 * changes on to the filter state. The state is the single source: setters write to it without
 * touching the chips, which are rebuilt from it by refresh. Chips travel as indexes into the same
 * constant arrays that produced their rows. While the page has no filter state, the getters give
 * neutral values and the setters do nothing.
 */
#include "ticket_filters.h"

#include "features/workspace/application/ticket_filter_state.h"

namespace workspace {

namespace {

// These names are the keys that chipsOf puts in its rows, so the two have to change together.
const QByteArrayList kChipFields{QByteArrayLiteral("label"), QByteArrayLiteral("selected")};

// Makes one row per value in the order of the array, which lets at() turn a tapped index back into
// its value. With three values and the second one current, selected reads false, true, false.
template <typename Values>
QVariantList chipsOf(const Values &values, typename Values::value_type current)
{
    QVariantList chips;
    for (const auto value : values)
        chips.append(QVariantMap{{QStringLiteral("label"), label(value)}, {QStringLiteral("selected"), value == current}});
    return keyedByPlace(chips);
}

// An index outside the array gives nullopt, which the setters take as nothing to do.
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
    // Fills the chips from the start; with no filter state yet, the selected ones are those of a
    // default TicketsFilterValues.
    refresh();
}

void TicketFilters::refresh()
{
    const TicketFilterState *state = m_page.filterState();
    const TicketsFilterValues values = state ? state->filters() : TicketsFilterValues();
    m_typeChips.setRows(chipsOf(kTicketsFilters, values.filter));
    m_periodChips.setRows(chipsOf(kTicketsPeriodFilters, values.periodFilter));
    m_serviceChips.setRows(chipsOf(kTicketsServiceFilters, values.serviceFilter));
    emit changed();
}

bool TicketFilters::active() const
{
    return m_page.filterState() && filtersActive(m_page.filterState()->filters());
}

QString TicketFilters::viewText() const
{
    if (!m_page.filterState())
        return {};
    return QStringLiteral("Vue : ") + filtersSummaryLabel(m_page.filterState()->filters());
}

QString TicketFilters::buttonLabel() const
{
    if (!active())
        return QStringLiteral("Filtres");
    // A count of 2 gives "Filtres (2)". The state can be read without a check because active() is
    // false when there is none.
    return QStringLiteral("Filtres (%1)").arg(activeFiltersCount(m_page.filterState()->filters()));
}

QString TicketFilters::searchText() const
{
    return m_page.filterState() ? m_page.filterState()->filters().searchText : QString();
}

QString TicketFilters::minAmountText() const
{
    return m_page.filterState() ? m_page.filterState()->minAmountText() : QString();
}

QString TicketFilters::maxAmountText() const
{
    return m_page.filterState() ? m_page.filterState()->maxAmountText() : QString();
}

void TicketFilters::setFilter(int index)
{
    if (const auto value = at(kTicketsFilters, index); value && m_page.filterState())
        m_page.filterState()->setFilter(*value);
}

void TicketFilters::setPeriodFilter(int index)
{
    if (const auto value = at(kTicketsPeriodFilters, index); value && m_page.filterState())
        m_page.filterState()->setPeriodFilter(*value);
}

void TicketFilters::setServiceFilter(int index)
{
    if (const auto value = at(kTicketsServiceFilters, index); value && m_page.filterState())
        m_page.filterState()->setServiceFilter(*value);
}

void TicketFilters::setSearchText(const QString &text)
{
    // Text equal to the stored one is dropped, so a field that sends back the value it was just
    // given does not set it again. The amount setters do the same.
    if (m_page.filterState() && text != searchText())
        m_page.filterState()->setSearchText(text);
}

void TicketFilters::setMinAmountText(const QString &text)
{
    if (m_page.filterState() && text != minAmountText())
        m_page.filterState()->setMinAmountText(text);
}

void TicketFilters::setMaxAmountText(const QString &text)
{
    if (m_page.filterState() && text != maxAmountText())
        m_page.filterState()->setMaxAmountText(text);
}

void TicketFilters::reset()
{
    if (!m_page.filterState())
        return;
    m_page.filterState()->resetFilters();
    // The text properties notify through this signal, while refresh emits only changed; without it
    // the fields would not be told to read the cleared texts.
    emit textsChanged();
}

} // namespace workspace
