#pragma once

#include <QString>

namespace core {

// The installed application's version information.
struct PackageInfo {
    QString versionName;
    QString buildNumber;

    // "1.0.6+43": the version name before "+", the build number after it, up to a second "+".
    static PackageInfo fromProductVersion(const QString &productVersion);

    friend bool operator==(const PackageInfo &, const PackageInfo &) = default;
};

} // namespace core
