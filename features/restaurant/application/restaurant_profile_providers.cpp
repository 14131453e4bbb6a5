/*
 * Builds the profile repository from the document store and the active restaurant scope, and a
 * profile stream on top of it. The stream is gated by three auth providers: it listens through the
 * repository only when all of them agree, and otherwise yields the defaults.
 */
#include "restaurant_profile_providers.h"

#include "features/restaurant/data/restaurant_profile_repository.h"
#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "platform/state/provider_container.h"

namespace restaurant {

const state::Provider<std::shared_ptr<RestaurantProfileRepository>> restaurantProfileRepositoryProvider(
    QStringLiteral("restaurantProfileRepositoryProvider"), [](state::Ref &ref) {
        return std::make_shared<RestaurantProfileRepository>(ref.watch(core::documentStoreProvider),
                                                             ref.watch(core::activeRestaurantScopeProvider));
    });

const state::StreamProvider<RestaurantProfile> restaurantProfileStreamProvider(
    QStringLiteral("restaurantProfileStreamProvider"), [](state::Ref &ref) {
        // All four are watched before the test, so the stream depends on each of them even when
        // this run ends with the defaults.
        const auto account = ref.watch(auth::authStateChangesProvider);
        const auto staffProfile = ref.watch(auth::currentUserProfileProvider);
        const bool canAccessApp = ref.watch(auth::canAccessAppProvider);
        const auto repository = ref.watch(restaurantProfileRepositoryProvider);
        const auto *user = account.valueOrNull();
        const auto *profile = staffProfile.valueOrNull();
        // The pointer is null while there is no value, and the value it points to can itself be
        // empty, hence two tests for each.
        if (!user || !*user || !profile || !*profile || !canAccessApp)
            return state::Stream<RestaurantProfile>::value(RestaurantProfile::defaults());
        return repository->watch();
    });

} // namespace restaurant
