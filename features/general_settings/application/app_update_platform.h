#pragma once

#include "features/general_settings/domain/app_update_state.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <optional>

namespace general_settings {

// What to fetch and how to check it.
struct AppUpdateDownloadRequest {
    int buildNumber = 0;
    std::optional<qint64> fileSize = {};
    std::optional<QString> sha256 = {};
    QString releaseId = {};
    QUrl url = {};
    QString versionName = {};
};

// Where a package is downloaded, checked and installed.
class AppUpdatePlatform {
public:
    virtual ~AppUpdatePlatform() = default;

    virtual QCoro::Task<void> initialize() = 0;
    virtual QCoro::Task<void> dispose() = 0;
    // Fails with AppUpdateException, or the error of a lower layer.
    virtual QCoro::Task<AppUpdatePackage> cacheFromUrl(AppUpdateDownloadRequest request) = 0;
    virtual QCoro::Task<AppUpdateInstallResult> installPackage(AppUpdatePackage package) = 0;
};

} // namespace general_settings
