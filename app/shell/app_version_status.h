#pragma once

#include "platform/state/provider.h"

#include <optional>

namespace shell {

struct AppReleaseInfo {
    int buildNumber = 0;
    friend bool operator==(const AppReleaseInfo &, const AppReleaseInfo &) = default;
};

// The running build and the published release, as far as the root view reads them.
struct AppVersionStatus {
    int buildNumber = 0;
    // Absent while not read or when none is published.
    std::optional<AppReleaseInfo> release;

    // A published release (build number above 0) newer than the running build.
    bool requiresUpdate() const { return release && release->buildNumber > 0 && buildNumber < release->buildNumber; }

    friend bool operator==(const AppVersionStatus &, const AppVersionStatus &) = default;
};

// Until releases are published, no release is known, so the update gate never blocks.
extern const state::Provider<AppVersionStatus> currentAppVersionStatusProvider;
// Watched by the root view; starts nothing while no newer release is known.
extern const state::Provider<bool> appAutoUpdateBootstrapProvider;

} // namespace shell
