#pragma once

#include "platform/docdb/value.h"

#include <QString>

#include <optional>

namespace orders {

enum class OrderSessionKind { room, takeaway };
enum class RoomPaymentMethod { cash, card, mixed, other };
enum class RoomDeliveryStatus { waiting, partiallyDelivered, delivered };
enum class RoomSettlementStatus { open, partiallyPaid, paid };

// Stored under the key sessionKind ("room", "takeaway").
QString storageValue(OrderSessionKind value);
QString storageValue(RoomPaymentMethod value);
QString storageValue(RoomDeliveryStatus value);
QString storageValue(RoomSettlementStatus value);

// Trimmed; "room" or "dine_in" give room, "takeaway" gives takeaway; anything else room.
OrderSessionKind orderSessionKindFromStorageValue(const std::optional<QString> &text);

// Exact text match only; no match or a value that is not text: absent.
std::optional<RoomPaymentMethod> roomPaymentMethodFromStorageValue(const docdb::Value &value);

// "Especes", "Carte", "Mixte", "Autre".
QString defaultLabel(RoomPaymentMethod value);

} // namespace orders
