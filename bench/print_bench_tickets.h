/*
 * Builds bench input from a number alone and keeps no state, so a caller must advance that number
 * to get new lines or bytes.
 */
#pragma once

// What the print benches send: a busy table's kitchen dishes, new each round, and a
// ticket's bytes of about 250 bytes.
#include "features/orders/domain/room_table_state.h"

#include <QByteArray>

namespace benchfixtures {

inline orders::RoomTableState busyTable(int round)
{
    using orders::RoomOrderLine;
    using orders::RoomTableState;
    RoomTableState state;
    state.id = QStringLiteral("table_12");
    state.displayNumber = state.dailyNumber = 12;
    state.isOpen = true;
    state.covers = 4;
    for (int i = 0; i < 8; ++i) {
        RoomOrderLine line;
        // Round 7 gives line-7-0 to line-7-7; a reused round would repeat ids already sent.
        line.id = QStringLiteral("line-%1-%2").arg(round).arg(i);
        line.name = QStringLiteral("Entrecote sauce poivre %1").arg(i);
        line.categoryName = QStringLiteral("Plats");
        // Cycles through 1 to 3: round 2, dish 2 gives 1 + 4 % 3 = 2.
        line.quantity = 1 + (round + i) % 3;
        line.unitPrice = 18.5 + i;
        line.printerRoles = {QStringLiteral("cuisine")};
        line.course = i < 3 ? orders::RoomLineCourse::entree : orders::RoomLineCourse::suite;
        line.note = QStringLiteral("Service %1").arg(round);
        state.lines.append(line);
    }
    return state;
}

inline QByteArray ticketBytes(int n)
{
    // The explicit length 4 keeps the final zero byte, which would otherwise be taken as the
    // terminator.
    return QByteArray("\x1b@TICKET ") + QByteArray::number(n) + QByteArray(200, 'x') + QByteArray("\n\x1dV\x00", 4);
}

} // namespace benchfixtures
