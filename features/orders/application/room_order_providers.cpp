/*
 * Connects the order controller to the state container. The first provider builds the controller
 * from its watched dependencies and disposes it with itself. When the controller replaces its
 * list, the listener of roomTablesProvider invalidates that provider, which reads the new list on
 * its next build; roomTableProvider then searches this list for one id.
 */
#include "room_order_providers.h"

#include "features/orders/data/room_orders_repository.h"

#include "core/device/device_providers.h"
#include "core/device/local_device_id_store.h"
#include "core/session/session_providers.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"

namespace orders {

namespace {

using restaurant::RestaurantProfile;

// The latest loaded profile, or the defaults; never waits.
RoomOrderController::ProfileGetter followProfile(state::Ref &ref)
{
    // Shared by the listener and the returned getter, both of which outlive this function.
    auto latest = std::make_shared<RestaurantProfile>(RestaurantProfile::defaults());
    const auto remember = [latest](const state::AsyncValue<RestaurantProfile> &value) {
        // A loading or failed state carries no profile; the last known one then stays in use.
        if (const RestaurantProfile *profile = value.valueOrNull())
            *latest = *profile;
    };
    // The read takes a profile that is already loaded, the listener takes later ones. Neither is a
    // watch, so a new profile changes the stored value and leaves the controller, with its running
    // operations, in place.
    remember(ref.read(restaurant::restaurantProfileStreamProvider));
    ref.listen(restaurant::restaurantProfileStreamProvider, remember);
    return [latest] { return *latest; };
}

} // namespace

const state::Provider<std::shared_ptr<RoomOrderController>> roomOrderControllerProvider(
    QStringLiteral("roomOrderControllerProvider"), [](state::Ref &ref) {
        const auto controller = RoomOrderController::create(
            ref.watch(roomOrdersRepositoryProvider), ref.watch(sensitiveActionGuardServiceProvider),
            followProfile(ref), ref.watch(core::clockProvider), ref.watch(core::timerFactoryProvider));
        try {
            const std::shared_ptr<core::LocalDeviceIdStore> deviceIds = ref.watch(core::localDeviceIdStoreProvider);
            // The id is not fetched here but each time the controller calls the function; the
            // captured pointer keeps the store alive until then.
            controller->setInstallationDeviceId([deviceIds] { return deviceIds->getOrCreateDeviceId(); });
        } catch (...) {
            // No local store given (a test of the orders alone): sessions keep the session id only.
        }
        // An explicit call is needed because running operations also hold the controller: dropping
        // this pointer would not stop them.
        ref.onDispose([controller] { controller->dispose(); });
        return controller;
    });

const state::Provider<QList<RoomTableState>> roomTablesProvider(
    QStringLiteral("roomTablesProvider"), [](state::Ref &ref) {
        const auto controller = ref.watch(roomOrderControllerProvider);
        // Held through a shared pointer so that the dispose callback can remove it later.
        auto registration = std::make_shared<docdb::ListenerRegistration>(
            controller->listen([ref](const QList<RoomTableState> &) mutable {
                // Guards against a notification that arrives when this provider is no longer
                // active.
                if (ref.isActive())
                    ref.invalidateSelf();
            }));
        ref.onDispose([registration] { registration->remove(); });
        // The listener ignores the list it receives; the controller's own list is read here on
        // each build.
        return controller->tables();
    });

const state::FamilyProvider<std::optional<RoomTableState>, QString> roomTableProvider(
    QStringLiteral("roomTableProvider"), [](state::Ref &ref, const QString &tableId) -> std::optional<RoomTableState> {
        // Watches the whole list, so it is searched again after every replacement, even one that
        // left this session unchanged.
        const QList<RoomTableState> tables = ref.watch(roomTablesProvider);
        for (const RoomTableState &table : tables) {
            if (table.id == tableId)
                return table;
        }
        return std::nullopt;
    });

} // namespace orders
