/*
 * Prepares the folder that receives downloaded packages and derives the file name of a package.
 * The folder is created when absent, then judged by what is on disk, so an entry that was already
 * there passes the same checks as a new one. The file name is a pure text mapping and touches no
 * disk.
 */
#include "update_folder.h"

#include "features/general_settings/domain/app_update_state.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace general_settings {

namespace {

constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

[[noreturn]] void refuse(const QString &folder)
{
    throw AppUpdateException(QStringLiteral("Dossier de mise a jour refuse : %1").arg(folder));
}

} // namespace

QString ensurePrivateUpdateFolder(const QString &temporaryRoot)
{
    const QString folder = QDir(temporaryRoot).filePath(QStringLiteral("orvanel_updates"));
    if (!QDir().mkpath(temporaryRoot))
        refuse(folder);
    QDir root(temporaryRoot);
    // The result of mkdir is not looked at, as the checks below decide. exists() follows links and
    // reports a dangling one as absent, hence the separate link test.
    if (!QFileInfo(folder).isSymLink() && !QFileInfo::exists(folder))
        root.mkdir(QStringLiteral("orvanel_updates"), ownerOnly);
#ifdef Q_OS_UNIX
    struct stat status {};
    // lstat describes a link itself, not its target, so a link fails S_ISDIR.
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid())
        refuse(folder);
    if ((status.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
        refuse(folder);
#else
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        refuse(folder);
#endif
    return folder;
}

QString updatePackageFileName(const QString &normalizedReleaseId)
{
    QString safe = normalizedReleaseId;
    // "1.0.6+43" gives "release_1.0.6_43.apk"; ids that differ only in replaced characters share a
    // name.
    for (QChar &c : safe) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'_' || u == u'-';
        if (!kept)
            c = QLatin1Char('_');
    }
    return QStringLiteral("release_") + safe + QStringLiteral(".apk");
}

} // namespace general_settings
