#pragma once

#include "features/general_settings/domain/app_release_info.h"

#include "core/version/package_info.h"

#include <QString>

#include <optional>

namespace general_settings {

// The running version compared with the published release.
struct AppVersionStatus {
    static constexpr int fallbackBuildNumber = 12;
    static QString fallbackVersionName() { return QStringLiteral("1.0.6"); }

    QString versionName = fallbackVersionName();
    int buildNumber = fallbackBuildNumber;
    std::optional<AppReleaseInfo> release = {};

    // Missing or unreadable version information takes the fallbacks; a build text
    // ends at a further "+".
    static AppVersionStatus fromPackageInfo(const std::optional<core::PackageInfo> &info,
                                            std::optional<AppReleaseInfo> release);

    QString currentLabel() const { return versionBuildLabel(buildNumber, versionName); }
    bool hasGlobalRelease() const { return release && release->hasTarget(); }
    // Only build numbers count: a release with a name and build 0 never blocks.
    bool requiresUpdate() const { return release && release->buildNumber > 0 && buildNumber < release->buildNumber; }
    QString statusLabel() const;

    friend bool operator==(const AppVersionStatus &, const AppVersionStatus &) = default;
};

} // namespace general_settings
