#pragma once

#include "ticket_summary.h"
#include "tickets_filters.h"

#include "features/orders/domain/room_table_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace workspace {

// What one build of the orders page shows: the shown sessions, the selection and the figures.
struct OrdersPageContent {
    QList<orders::RoomTableState> recent;
    QList<orders::RoomTableState> filtered;
    std::optional<orders::RoomTableState> selected;
    TicketSummary summary;
    bool filtersActive = false;
};

// One pass over the recent sessions. The selection stays on its session while it is shown,
// else falls to the first shown session (none when nothing is shown).
OrdersPageContent buildOrdersPageContent(const QList<orders::RoomTableState> &recent,
                                         const TicketsFilterValues &filters,
                                         const std::optional<QString> &selectedId, const QDateTime &now);

} // namespace workspace
