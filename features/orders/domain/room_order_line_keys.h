#pragma once

#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QString>

// Canonical texts that tell equal lines apart whatever their id, quantity or send status.
namespace orders {

// Order-independent; with includedCountsZero, included supplements are keyed at price 0.
QString canonicalizeSupplements(const QList<RoomSelectedSupplement> &supplements, bool includedCountsZero);
QString canonicalizeIngredientAdjustments(const QList<RoomIngredientAdjustment> &adjustments);

QString roomOrderLineKey(const RoomOrderLine &line, const QString &typeText);
// Keyed as a product: a cancellation matches the product line it cancels.
QString roomOrderLineProductIdentityKey(const RoomOrderLine &line);
// Keyed with the line's own type: lines of different types never group.
QString roomOrderLineGroupingKey(const RoomOrderLine &line);

} // namespace orders
