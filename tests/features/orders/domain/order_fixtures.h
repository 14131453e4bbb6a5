/*
 * Builds a supplement whose item id is the lower-cased name, so supplements of the same name share
 * an identity; it defaults to a paid extra without prefix.
 */
#pragma once

#include "features/orders/domain/room_selected_supplement.h"

#include <optional>

namespace orders::testing {

inline RoomSelectedSupplement supplement(const QString &name, double price, bool included = false,
                                         std::optional<QString> prefix = std::nullopt)
{
    return {.categoryId = "sup", .itemId = name.toLower(), .name = name, .unitPrice = price,
            .categoryPrefix = prefix, .includedInBasePrice = included};
}

} // namespace orders::testing
