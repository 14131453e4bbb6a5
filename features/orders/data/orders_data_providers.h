#pragma once

#include "firestore_room_orders_store.h"
#include "room_orders_repository.h"
#include "sensitive_action_guard_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace orders {

// Restaurant-scoped: rebuilt, with a new device session id, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<FirestoreRoomOrdersStore>> firestoreRoomOrdersStoreProvider;
extern const state::Provider<std::shared_ptr<RoomOrdersRepository>> roomOrdersRepositoryProvider;
extern const state::Provider<std::shared_ptr<SensitiveActionGuardService>> sensitiveActionGuardServiceProvider;

} // namespace orders
