#pragma once

#include "features/orders/domain/room_table_state.h"

namespace benchfixtures {

// An open dine-in session with twelve sent kitchen lines, the size the order store is tuned for.
inline orders::RoomTableState busyTable(const QString &id)
{
    orders::RoomTableState state;
    state.id = id;
    state.label = QStringLiteral("Table 12");
    state.displayNumber = state.continuousNumber = state.dailyNumber = 12;
    state.isOpen = true;
    state.covers = 4;
    for (int i = 0; i < 12; ++i) {
        orders::RoomOrderLine line;
        line.id = QStringLiteral("line-%1").arg(i);
        line.name = QStringLiteral("Entrecote sauce poivre %1").arg(i);
        line.quantity = 1 + i % 3;
        line.unitPrice = 18.5 + i;
        line.printerRoles = {QStringLiteral("cuisine")};
        line.sendStatus = orders::RoomLineSendStatus::sentAll;
        state.lines.append(line);
    }
    return state;
}

} // namespace benchfixtures
