#pragma once

#include "room_sessions_access.h"
#include "sensitive_action_guard_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace orders {

class FirestoreRoomOrdersStore;
class RoomOrdersRepository;

// Restaurant-scoped: rebuilt, with a new device session id, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<FirestoreRoomOrdersStore>> firestoreRoomOrdersStoreProvider;
extern const state::Provider<std::shared_ptr<RoomOrdersRepository>> roomOrdersRepositoryProvider;
extern const state::Provider<std::shared_ptr<SensitiveActionGuardService>> sensitiveActionGuardServiceProvider;
// The door of the services above the orders area to the stored sessions.
extern const state::Provider<std::shared_ptr<RoomSessionsAccess>> roomSessionsAccessProvider;

} // namespace orders
