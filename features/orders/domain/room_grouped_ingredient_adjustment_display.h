#pragma once

#include <QString>

#include <optional>

namespace orders {

// Equal ingredient adjustments of a line, counted.
struct RoomGroupedIngredientAdjustmentDisplay {
    QString removedLabel{};
    std::optional<QString> replacementLabel{};
    int count = 1;

    friend bool operator==(const RoomGroupedIngredientAdjustmentDisplay &,
                           const RoomGroupedIngredientAdjustmentDisplay &) = default;
};

} // namespace orders
