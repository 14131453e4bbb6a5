/*
 * Converts an ingredient adjustment to and from its stored map, delegating both supplements to
 * their own conversion.
 */
#include "room_ingredient_adjustment.h"

#include "features/orders/domain/stored_fields.h"

namespace orders {

docdb::Map RoomIngredientAdjustment::toMap() const
{
    docdb::Map map;
    map.insert(QStringLiteral("removed"), removed.toMap());
    // The key is written even without a replacement, holding a default value.
    map.insert(QStringLiteral("replacement"), replacement ? docdb::Value(replacement->toMap()) : docdb::Value());
    return map;
}

RoomIngredientAdjustment RoomIngredientAdjustment::fromMap(const docdb::Map &map)
{
    RoomIngredientAdjustment adjustment;
    const auto *removed = stored::find(map, QStringLiteral("removed"));
    // A missing or malformed entry still yields an adjustment, its removed part read from an empty
    // map.
    adjustment.removed = RoomSelectedSupplement::fromMap(removed && removed->isMap() ? removed->toMap() : docdb::Map());
    const auto *replacement = stored::find(map, QStringLiteral("replacement"));
    if (replacement && replacement->isMap())
        adjustment.replacement = RoomSelectedSupplement::fromMap(replacement->toMap());
    return adjustment;
}

} // namespace orders
