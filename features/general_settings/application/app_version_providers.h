#pragma once

#include "features/general_settings/domain/app_release_info.h"
#include "features/general_settings/domain/app_version_status.h"

#include "core/version/package_info_providers.h"
#include "platform/state/provider.h"

#include <memory>
#include <optional>

namespace general_settings {

class AppVersionService;

extern const state::Provider<std::shared_ptr<AppVersionService>> appVersionServiceProvider;
// One read of the published release per run.
extern const state::StreamProvider<std::optional<AppReleaseInfo>> appReleaseInfoProvider;
// The running version (core::packageInfoProvider) against the release; a release still
// loading or unreadable counts as none.
extern const state::Provider<AppVersionStatus> currentAppVersionStatusProvider;

} // namespace general_settings
