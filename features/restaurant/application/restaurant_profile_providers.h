#pragma once

#include "features/restaurant/domain/restaurant_profile.h"

#include "platform/state/provider.h"

#include <memory>

namespace restaurant {

class RestaurantProfileRepository;

// Rebuilt when the active restaurant changes.
extern const state::Provider<std::shared_ptr<RestaurantProfileRepository>> restaurantProfileRepositoryProvider;
// The profile of the active restaurant; exactly one value of the defaults, without
// any read, while nobody is signed in, the staff profile is not there, or the
// account may not use the application.
extern const state::StreamProvider<RestaurantProfile> restaurantProfileStreamProvider;

} // namespace restaurant
