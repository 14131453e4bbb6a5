#pragma once

#include "platform/docdb/value.h"

#include <QString>

#include <optional>

namespace general_settings {

// The one release every device of every restaurant converges to (app_release/current).
struct AppReleaseInfo {
    QString versionName = {};
    int buildNumber = 0;
    std::optional<QString> releaseId = {};
    std::optional<QString> downloadUrl = {};
    // Expected SHA-256 of the download, hexadecimal, case as published.
    std::optional<QString> sha256 = {};
    std::optional<qint64> fileSize = {};
    std::optional<QString> notes = {};

    // Each field from the first of its keys that is not null. A number key holding
    // anything but a finite number makes the whole read fail (std::invalid_argument).
    static AppReleaseInfo fromMap(const docdb::Map &map);

    QString targetLabel() const;
    // Never empty: the trimmed id, else "name+build".
    QString normalizedReleaseId() const;
    bool hasTarget() const;

    friend bool operator==(const AppReleaseInfo &, const AppReleaseInfo &) = default;
};

// "Inconnue", "build 43", "1.0.6+43" or "1.0.6".
QString versionBuildLabel(int buildNumber, const QString &versionName);

} // namespace general_settings
