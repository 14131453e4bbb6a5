#pragma once

#include <QString>

namespace restaurant {

struct RestaurantProfile;

// The name customers see on paper and in messages: the trade name, then the name, and the
// product's name only when the owner left both blank.
QString restaurantDisplayName(const RestaurantProfile &profile);
QString restaurantDisplayName(const QString &tradeName, const QString &name);

} // namespace restaurant
