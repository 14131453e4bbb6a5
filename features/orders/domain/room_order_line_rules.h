#pragma once

#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QString>

// Which lines a change may touch, and how much of a sent product is still standing.
namespace orders {

// A fresh UUID v4 for a line made by a change; drawn anew on each run of the change.
QString newRoomOrderLineId();

// Quantity brought into 1..max, with max taken as 1 when below it.
qint64 boundedLineQuantity(qint64 quantity, qint64 max);

// A product line, or a cancellation not yet printed.
bool canMutateRoomOrderLine(const RoomOrderLine &line);
// A product line: the only kind whose course, note and ingredients change.
bool canEditRoomOrderLineDetails(const RoomOrderLine &line);
bool canGroupRoomOrderLines(const RoomOrderLine &a, const RoomOrderLine &b);
qint64 totalGroupedRoomOrderLineQuantity(const QList<RoomOrderLine> &lines);

// Sent and not yet cancelled, over every line of the line's product identity; 0 or more.
qint64 remainingSentProductQuantityForLine(const RoomOrderLine &line, const QList<RoomOrderLine> &lines);
// The most a pending cancellation may hold; 1 or more.
qint64 maxPendingProductCancellationQuantity(const RoomOrderLine &line, const QList<RoomOrderLine> &lines);

} // namespace orders
