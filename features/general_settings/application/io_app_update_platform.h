#pragma once

#include "features/general_settings/application/app_update_platform.h"
#include "features/general_settings/application/sha256_hasher.h"
#include "features/general_settings/application/update_package_download.h"

#include <memory>

namespace general_settings {

// The desktop platform: downloads and verifies, never installs.
class IoAppUpdatePlatform final : public AppUpdatePlatform {
public:
    // A package of a release that declares no size is cut off past this.
    static constexpr qint64 undeclaredSizeLimit = 512LL * 1024 * 1024;

    struct Options {
        QString temporaryRoot;
        std::shared_ptr<Sha256Hasher> hasher;
        UpdateDownloadSettings download;
    };

    explicit IoAppUpdatePlatform(Options options);

    QCoro::Task<void> initialize() override;
    QCoro::Task<void> dispose() override;
    QCoro::Task<AppUpdatePackage> cacheFromUrl(AppUpdateDownloadRequest request) override;
    QCoro::Task<AppUpdateInstallResult> installPackage(AppUpdatePackage package) override;

private:
    QString targetFilePath(const QString &releaseId) const;
    QCoro::Task<AppUpdatePackage> finalizeCachedPackage(const AppUpdateDownloadRequest &request, QString filePath);
    QCoro::Task<QString> computeSha256(QString filePath);

    Options m_options;
};

// The desktop platform over the system's temporary folder and its unanswered native channel.
std::shared_ptr<AppUpdatePlatform> createAppUpdatePlatform(std::shared_ptr<core::TimerFactory> timers);

} // namespace general_settings
