#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QList>

// The lists of sessions the boards show, each in one order that every device agrees
// on: equal keys fall back to the session id, ascending.
namespace orders {

// Open dine-in sessions by number, then opening time (none counts as the epoch).
QList<RoomTableState> openRoomTables(const QList<RoomTableState> &sessions);
// Open takeaway orders by opening time.
QList<RoomTableState> openTakeawayOrders(const QList<RoomTableState> &sessions);
// Takeaway orders with lines to deliver: waiting, then partly, then delivered; then by
// delivery time, else opening time, else last change.
QList<RoomTableState> deliveryTakeawayOrders(const QList<RoomTableState> &sessions);
// The closed sessions worth listing, in the given order.
QList<RoomTableState> recentClosedRoomTables(const QList<RoomTableState> &sessions);
// Every session by number, then opening time (none counts as the epoch), as openRoomTables orders them.
QList<RoomTableState> sortedByNumberAndOpening(const QList<RoomTableState> &sessions);

} // namespace orders
