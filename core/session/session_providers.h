#pragma once

#include "app_session.h"
#include "app_session_service.h"

#include "platform/auth/auth_service.h"
#include "platform/docdb/document_store.h"
#include "platform/state/provider.h"

#include <memory>
#include <optional>

namespace core {

class Clock;
class TimerFactory;

// Platform parts the host hands over (tests override them); reading one that was
// never given fails with a clear message.
extern const state::Provider<std::shared_ptr<docdb::DocumentStore>> documentStoreProvider;
extern const state::Provider<std::shared_ptr<auth::AuthService>> firebaseAuthProvider;
// The system clock and timers unless overridden.
extern const state::Provider<std::shared_ptr<const Clock>> clockProvider;
extern const state::Provider<std::shared_ptr<TimerFactory>> timerFactoryProvider;

extern const state::Provider<std::shared_ptr<AppSessionService>> appSessionServiceProvider;
extern const state::StreamProvider<AppSession> appSessionProvider;
// The session's trimmed active restaurant id; nullopt while loading, failed or empty.
extern const state::Provider<std::optional<QString>> activeRestaurantIdProvider;
// The restaurant of every restaurant-scoped path; empty (every path under it refused) while none is known.
extern const state::Provider<QString> activeRestaurantScopeProvider;

} // namespace core
