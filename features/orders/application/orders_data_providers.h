#pragma once

#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/orders/data/sensitive_action_guard_service.h"
#include "room_sessions_access.h"

#include "platform/state/provider.h"

#include <memory>

namespace orders {

// Restaurant-scoped: rebuilt, with a new device session id, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<FirestoreRoomOrdersStore>> firestoreRoomOrdersStoreProvider;
extern const state::Provider<std::shared_ptr<RoomOrdersRepository>> roomOrdersRepositoryProvider;
extern const state::Provider<std::shared_ptr<SensitiveActionGuardService>> sensitiveActionGuardServiceProvider;
// The door of the services above the orders area to the stored sessions.
extern const state::Provider<std::shared_ptr<RoomSessionsAccess>> roomSessionsAccessProvider;

} // namespace orders
