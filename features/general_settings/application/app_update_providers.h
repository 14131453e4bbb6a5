#pragma once

#include "features/general_settings/application/app_update_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace general_settings {

extern const state::Provider<std::shared_ptr<AppUpdateService>> appUpdateServiceProvider;
// Starts the service, then its current state and every later one.
extern const state::StreamProvider<AppUpdateState> appUpdateStateProvider;
// Watched by the root view: tries the published release once when it is newer than this build.
extern const state::Provider<bool> appAutoUpdateBootstrapProvider;

} // namespace general_settings
