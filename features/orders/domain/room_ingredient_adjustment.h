#pragma once

#include "features/orders/domain/room_selected_supplement.h"

#include <optional>

namespace orders {

// An ingredient left out of a line, with what is served instead.
struct RoomIngredientAdjustment {
    RoomSelectedSupplement removed{};
    std::optional<RoomSelectedSupplement> replacement{};

    docdb::Map toMap() const;
    static RoomIngredientAdjustment fromMap(const docdb::Map &map);

    friend bool operator==(const RoomIngredientAdjustment &, const RoomIngredientAdjustment &) = default;
};

} // namespace orders
