#pragma once

#include "local_device_id_store.h"
#include "user_device_identity_store.h"
#include "user_device_session_service.h"

#include "platform/kvstore/key_value_store.h"
#include "platform/plugins/url_launcher_plugin.h"
#include "platform/state/provider.h"

#include <memory>

namespace core {

// The local key-value store the host opened at start-up; reading it before it was
// given fails with a clear message.
extern const state::Provider<std::shared_ptr<kvstore::KeyValueStore>> keyValueStoreProvider;
// The system's handler of tel:, sms:, mailto: and web links; none until the application binds it.
extern const state::Provider<plugins::UrlLauncherPlugin *> urlLauncherProvider;

// Both live as long as the application; their boxes open on first use.
extern const state::Provider<std::shared_ptr<LocalDeviceIdStore>> localDeviceIdStoreProvider;
extern const state::Provider<std::shared_ptr<UserDeviceIdentityStore>> userDeviceIdentityStoreProvider;
extern const state::Provider<std::shared_ptr<UserDeviceSessionService>> userDeviceSessionServiceProvider;

} // namespace core
