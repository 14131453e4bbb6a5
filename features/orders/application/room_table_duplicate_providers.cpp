/*
 * Publishes two derived values, the display suffixes and the duplicate conflicts, each worked out
 * by a domain function from the same room tables and restaurant profile, so the two agree on their
 * inputs.
 */
#include "room_table_duplicate_providers.h"

#include "room_order_providers.h"

#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"

namespace orders {

namespace {

restaurant::RestaurantProfile currentProfile(state::Ref &ref)
{
    const state::AsyncValue<restaurant::RestaurantProfile> profile =
        ref.watch(restaurant::restaurantProfileStreamProvider);
    // Null until the profile stream has a value; the defaults then stand in, so both providers can
    // answer before the profile arrives.
    const restaurant::RestaurantProfile *loaded = profile.valueOrNull();
    return loaded ? *loaded : restaurant::RestaurantProfile::defaults();
}

} // namespace

const state::Provider<QHash<QString, QString>> roomTableDisplaySuffixesProvider(
    QStringLiteral("roomTableDisplaySuffixesProvider"), [](state::Ref &ref) {
        return roomTableDisplaySuffixes(ref.watch(roomTablesProvider), currentProfile(ref));
    });

const state::Provider<QList<RoomTableDuplicateConflict>> roomTableDuplicateConflictsProvider(
    QStringLiteral("roomTableDuplicateConflictsProvider"), [](state::Ref &ref) {
        return roomTableDuplicateConflicts(ref.watch(roomTablesProvider), currentProfile(ref));
    });

} // namespace orders
