/*
 * Builds the chain that reaches the stored sessions: the Firestore store at the bottom, the
 * repository on top of it, then two narrower services over the repository. Each link watches the
 * one below, so a change of restaurant replaces the whole chain and no service keeps writing to
 * the previous one.
 */
#include "orders_data_providers.h"

#include "features/orders/data/room_orders_repository.h"

#include "core/session/session_providers.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "platform/state/provider_container.h"

namespace orders {

const state::Provider<std::shared_ptr<FirestoreRoomOrdersStore>> firestoreRoomOrdersStoreProvider(
    QStringLiteral("firestoreRoomOrdersStoreProvider"), [](state::Ref &ref) {
        const auto documents = ref.watch(core::documentStoreProvider);
        const QString restaurantId = ref.watch(core::activeRestaurantScopeProvider);
        const auto auth = ref.watch(core::firebaseAuthProvider);
        const auto user = auth->currentUser();
        // Without a signed-in user the device session id is made from an empty optional, so the
        // store can be built before anyone signs in.
        const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
        return std::make_shared<FirestoreRoomOrdersStore>(documents, restaurantId,
                                                          FirestoreRoomOrdersStore::makeDeviceSessionId(uid),
                                                          ref.watch(core::clockProvider));
    });

const state::Provider<std::shared_ptr<RoomOrdersRepository>> roomOrdersRepositoryProvider(
    QStringLiteral("roomOrdersRepositoryProvider"), [](state::Ref &ref) {
        // The store is watched, not created here, so other users of its provider work with the
        // same instance and the same device session id.
        return std::make_shared<RoomOrdersRepository>(ref.watch(firestoreRoomOrdersStoreProvider),
                                                      ref.watch(numbering::leaseServiceProvider),
                                                      ref.watch(core::timerFactoryProvider));
    });

const state::Provider<std::shared_ptr<SensitiveActionGuardService>> sensitiveActionGuardServiceProvider(
    QStringLiteral("sensitiveActionGuardServiceProvider"), [](state::Ref &ref) {
        const std::shared_ptr<RoomOrdersRepository> repository = ref.watch(roomOrdersRepositoryProvider);
        // The guard receives a single function instead of the repository. The captured shared
        // pointer keeps the repository alive as long as the guard can call it.
        return std::make_shared<SensitiveActionGuardService>(
            [repository](RoomOrdersSensitiveAction action, QString tableId) {
                return repository->evaluateSensitiveActionGuard(action, std::move(tableId));
            });
    });

const state::Provider<std::shared_ptr<RoomSessionsAccess>> roomSessionsAccessProvider(
    QStringLiteral("roomSessionsAccessProvider"),
    [](state::Ref &ref) { return std::make_shared<RoomSessionsAccess>(ref.watch(roomOrdersRepositoryProvider)); });

} // namespace orders
