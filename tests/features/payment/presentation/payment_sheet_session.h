#pragma once

#include "features/orders/domain/room_table_state.h"

// The session the payment sheets are shown over: 4 menus of 20.00 for 4 covers.
inline orders::RoomTableState paymentSheetSession()
{
    orders::RoomTableState session;
    session.id = QStringLiteral("t1");
    session.displayNumber = 4;
    session.covers = 4;
    orders::RoomOrderLine line;
    line.id = QStringLiteral("a");
    line.name = QStringLiteral("Menu");
    line.quantity = 4;
    line.unitPrice = 20.0;
    session.lines = {line};
    return session;
}
