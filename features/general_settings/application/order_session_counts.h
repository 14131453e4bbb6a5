#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QList>

namespace general_settings {

// What the settings pages count over the live order sessions.
struct OrderSessionCounts {
    int open = 0;
    int closed = 0;
    // Lines still to send, over every session of the list.
    int pending = 0;
    // Sum of what the closed sessions had to pay.
    double closedAmount = 0;
};

// Open: open and not closed; a closed session counts as closed whatever isOpen says.
OrderSessionCounts countOrderSessions(const QList<orders::RoomTableState> &sessions);

} // namespace general_settings
