#pragma once

#include <QString>

namespace orders {

// Equal supplements (or removed ingredients) of a line, counted.
struct RoomGroupedSupplementDisplay {
    QString label{};
    int count = 1;
    double totalPrice = 0.0;

    friend bool operator==(const RoomGroupedSupplementDisplay &, const RoomGroupedSupplementDisplay &) = default;
};

} // namespace orders
