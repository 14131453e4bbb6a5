/*
 * Filters the recent sessions, then takes both the selection and the figures from the filtered
 * list, so neither can refer to a session that is not shown.
 */
#include "orders_page_content.h"

#include <algorithm>

namespace workspace {

OrdersPageContent buildOrdersPageContent(const QList<orders::RoomTableState> &recent,
                                         const TicketsFilterValues &filters,
                                         const std::optional<QString> &selectedId, const QDateTime &now)
{
    OrdersPageContent content;
    content.recent = recent;
    // Sessions are large: when every one passes, the list is shared rather than copied.
    const FilterClock clock = FilterClock::at(now);
    // Positions are gathered first, so no session is copied before it is known whether the whole
    // list can be shared.
    QList<qsizetype> passing;
    passing.reserve(recent.size());
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (passesFilters(recent[i], filters, clock))
            passing.append(i);
    }
    if (passing.size() == recent.size()) {
        content.filtered = recent;
    } else {
        content.filtered.reserve(passing.size());
        for (qsizetype i : passing)
            content.filtered.append(recent[i]);
    }
    // An absent selectedId matches no session, so it ends at the first shown one, as does an id
    // that the filters have hidden.
    const auto selected = std::find_if(content.filtered.cbegin(), content.filtered.cend(),
                                       [&](const auto &session) { return session.id == selectedId; });
    if (selected != content.filtered.cend())
        content.selected = *selected;
    else if (!content.filtered.isEmpty())
        content.selected = content.filtered.first();
    content.summary = summarizeTickets(content.filtered);
    content.filtersActive = filtersActive(filters);
    return content;
}

} // namespace workspace
