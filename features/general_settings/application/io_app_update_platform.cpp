/*
 * Downloads a release package into a private update folder and checks it before reporting it as
 * cached. cacheFromUrl picks the path and the size limit, waits for the download, then passes the
 * same path to finalizeCachedPackage, which compares size and SHA-256 with what the release
 * declares. Failures on this path are thrown as exceptions, whereas installPackage answers with a
 * message.
 */
#include "io_app_update_platform.h"

#include "features/general_settings/application/update_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace general_settings {

IoAppUpdatePlatform::IoAppUpdatePlatform(Options options) : m_options(std::move(options)) {}

QCoro::Task<void> IoAppUpdatePlatform::initialize()
{
    co_return;
}

QCoro::Task<void> IoAppUpdatePlatform::dispose()
{
    co_return;
}

QString IoAppUpdatePlatform::targetFilePath(const QString &releaseId) const
{
    return QDir(ensurePrivateUpdateFolder(m_options.temporaryRoot)).filePath(updatePackageFileName(releaseId));
}

QCoro::Task<AppUpdatePackage> IoAppUpdatePlatform::cacheFromUrl(AppUpdateDownloadRequest request)
{
    const QString filePath = targetFilePath(request.releaseId);
    // A missing, zero or negative size falls back to undeclaredSizeLimit, 536870912 bytes. A
    // declared 40000000 becomes the limit itself.
    const qint64 maxBytes = request.fileSize.value_or(0) > 0 ? *request.fileSize : undeclaredSizeLimit;
    auto downloading = downloadUpdatePackage(filePath, request.url, maxBytes, m_options.download);
    const bool downloaded = co_await downloading;
    if (!downloaded)
        throw AppUpdateException(QStringLiteral("Impossible de telecharger l'APK cible."));
    auto finalizing = finalizeCachedPackage(request, filePath);
    co_return co_await finalizing;
}

// The request is a reference into cacheFromUrl's frame, which stays alive because that method
// awaits this task.
QCoro::Task<AppUpdatePackage> IoAppUpdatePlatform::finalizeCachedPackage(const AppUpdateDownloadRequest &request,
                                                                          QString filePath)
{
    const QFileInfo file(filePath);
    if (!file.exists())
        throw AppUpdateException(QStringLiteral("Le fichier APK mis en cache est introuvable."));
    const qint64 expectedSize = request.fileSize.value_or(0);
    // The cheap size check comes before the file is read for hashing. An undeclared size skips it
    // and leaves the decision to the hash.
    if (expectedSize > 0 && file.size() != expectedSize) {
        QFile::remove(filePath);
        throw AppUpdateException(QStringLiteral("Taille APK inattendue. Verification de la release echouee."));
    }
    auto hashing = computeSha256(filePath);
    const QString computed = co_await hashing;
    // Nothing reaches the install step unverified: a release without a hash is refused too.
    const QString expected = request.sha256.value_or(QString()).trimmed().toLower();
    if (expected.isEmpty()) {
        QFile::remove(filePath);
        throw AppUpdateException(QStringLiteral("Hash APK manquant. La release a ete rejetee."));
    }
    // Both sides are lower-cased because hexadecimal digests may be written in either case: "AB12"
    // must match "ab12".
    if (computed.toLower() != expected) {
        QFile::remove(filePath);
        throw AppUpdateException(QStringLiteral("Hash APK invalide. La release a ete rejetee."));
    }
    co_return AppUpdatePackage{.versionName = request.versionName, .buildNumber = request.buildNumber};
}

QCoro::Task<QString> IoAppUpdatePlatform::computeSha256(QString filePath)
{
    auto hashing = m_options.hasher->sha256File(filePath);
    const QString digest = (co_await hashing).trimmed();
    // A blank digest counts as a failed computation, so it is never compared with the declared
    // hash.
    if (digest.isEmpty())
        throw AppUpdateException(QStringLiteral("Impossible de calculer le hash SHA-256 du fichier."));
    co_return digest;
}

QCoro::Task<AppUpdateInstallResult> IoAppUpdatePlatform::installPackage(AppUpdatePackage)
{
    co_return AppUpdateInstallResult{.message = QStringLiteral("Installation APK non disponible sur cette plateforme.")};
}

std::shared_ptr<AppUpdatePlatform> createAppUpdatePlatform(std::shared_ptr<core::TimerFactory> timers)
{
    UpdateDownloadSettings download;
    download.timers = std::move(timers);
    // The hasher chosen here throws on every call, so a completed download on this platform ends
    // in that exception and cacheFromUrl returns no package.
    return std::make_shared<IoAppUpdatePlatform>(IoAppUpdatePlatform::Options{
        .temporaryRoot = QDir::tempPath(),
        .hasher = std::make_shared<UnansweredChannelSha256Hasher>(),
        .download = std::move(download),
    });
}

} // namespace general_settings
