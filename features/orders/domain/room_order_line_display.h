#pragma once

#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QString>

#include <functional>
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
// The same lines handed over in order without copying them, each with the quantity cancelled
// from it (0: standing whole).
void forEachVisibleSentProductLine(const QList<RoomOrderLine> &lines, bool includePending,
                                   const std::function<void(const RoomOrderLine &line, qint64 cancelled)> &visit);

} // namespace orders
