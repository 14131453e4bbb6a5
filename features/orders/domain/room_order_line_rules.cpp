/*
 * Decides which lines a change may touch and how many articles of a sent product still stand.
 * Quantities are counted over the whole list by product identity key, not by line id, so equal
 * lines share one balance of sent less cancelled.
 */
#include "room_order_line_rules.h"

#include "features/orders/domain/room_order_line_keys.h"

#include <QUuid>

#include <algorithm>


namespace orders {

bool RoomOrderLine::hasCustomizations() const
{
    return !selectedSupplements.isEmpty() || !ingredientAdjustments.isEmpty() || !removedConstituents.isEmpty()
        || (note && !note->trimmed().isEmpty());
}

QString newRoomOrderLineId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

qint64 boundedLineQuantity(qint64 quantity, qint64 max)
{
    // The inner maximum keeps the upper bound at 1 or more, as std::clamp needs a lower bound no
    // greater than the upper. A quantity of 5 with max 3 gives 3; with max 0 it gives 1.
    return std::clamp<qint64>(quantity, 1, std::max<qint64>(1, max));
}

// Supplement additions and removals are refused whatever their send status.
bool canMutateRoomOrderLine(const RoomOrderLine &line)
{
    return line.lineType == RoomOrderLineType::product
        || (line.lineType == RoomOrderLineType::productCancellation
            && line.sendStatus == RoomLineSendStatus::pending);
}

bool canEditRoomOrderLineDetails(const RoomOrderLine &line)
{
    return line.lineType == RoomOrderLineType::product;
}

bool canGroupRoomOrderLines(const RoomOrderLine &a, const RoomOrderLine &b)
{
    return roomOrderLineGroupingKey(a) == roomOrderLineGroupingKey(b);
}

qint64 totalGroupedRoomOrderLineQuantity(const QList<RoomOrderLine> &lines)
{
    qint64 total = 0;
    for (const RoomOrderLine &line : lines)
        total += line.quantity;
    return total;
}

qint64 remainingSentProductQuantityForLine(const RoomOrderLine &line, const QList<RoomOrderLine> &lines)
{
    const QString identity = roomOrderLineProductIdentityKey(line);
    qint64 sent = 0;
    qint64 cancelled = 0;
    for (const RoomOrderLine &other : lines) {
        const bool cancellation = other.lineType == RoomOrderLineType::productCancellation;
        const bool sentProduct =
            other.lineType == RoomOrderLineType::product && other.sendStatus != RoomLineSendStatus::pending;
        // Type and status are tested first, so a key is built only for lines that can count.
        if ((!cancellation && !sentProduct) || roomOrderLineProductIdentityKey(other) != identity)
            continue;
        (cancellation ? cancelled : sent) += other.quantity;
    }
    if (sent < 1)
        return 0;
    return std::max<qint64>(0, sent - cancelled);
}

// A pending cancellation must itself be in `lines`: its quantity was already subtracted there and
// is added back here. With 5 sent and this cancellation at 2, 3 remain and the bound is 5. For
// other lines the bound is their own quantity.
qint64 maxPendingProductCancellationQuantity(const RoomOrderLine &line, const QList<RoomOrderLine> &lines)
{
    const bool pendingCancellation = line.lineType == RoomOrderLineType::productCancellation
        && line.sendStatus == RoomLineSendStatus::pending;
    const qint64 bound =
        pendingCancellation ? remainingSentProductQuantityForLine(line, lines) + line.quantity : line.quantity;
    return bound <= 0 ? 1 : bound;
}

} // namespace orders
