#pragma once

#include "platform/docdb/value.h"

#include <QString>

#include <optional>

namespace restaurant {

// One weekday of the opening hours; times are "HH:mm" texts kept as stored.
struct RestaurantOpeningHours {
    int day = 1; // 1 Monday to 7 Sunday
    bool isOpen = true;
    std::optional<QString> lunchStart{};
    std::optional<QString> lunchEnd{};
    std::optional<QString> dinnerStart{};
    std::optional<QString> dinnerEnd{};

    struct Changes {
        std::optional<bool> isOpen{};
        std::optional<QString> lunchStart{};
        std::optional<QString> lunchEnd{};
        std::optional<QString> dinnerStart{};
        std::optional<QString> dinnerEnd{};
        bool clearLunch = false;  // wins over lunch times given beside it
        bool clearDinner = false; // wins over dinner times given beside it
    };

    // Throws std::invalid_argument when `day` is stored as something other than a number.
    static RestaurantOpeningHours fromMap(const docdb::Map &map);
    docdb::Map toMap() const;
    RestaurantOpeningHours copyWith(const Changes &changes) const;

    friend bool operator==(const RestaurantOpeningHours &, const RestaurantOpeningHours &) = default;
};

} // namespace restaurant
