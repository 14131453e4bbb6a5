#pragma once

#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QString>

#include <optional>

namespace orders {

struct OrderItemNameParts {
    std::optional<QString> categoryPrefix{};
    bool isPieceMode = false;
    QString name{};
    std::optional<QString> pieceSalePrefix{};
};

// "Pizza Reine", or "Part Reine" in piece mode with a piece-sale prefix.
QString buildOrderItemDisplayName(const OrderItemNameParts &parts);

// One line per grouping key, in order of first appearance; quantities summed onto the first line.
QList<RoomOrderLine> groupRoomOrderLinesForDisplay(const QList<RoomOrderLine> &lines);

// The product lines still standing once cancellations are taken from the earliest
// matching lines; pending lines only when includePending.
QList<RoomOrderLine> buildVisibleSentProductLines(const QList<RoomOrderLine> &lines, bool includePending = false);

} // namespace orders
