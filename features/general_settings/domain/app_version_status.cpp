/*
 * Combines the running version with the published release, starting from the fallbacks and
 * replacing only what can be read.
 */
#include "app_version_status.h"

namespace general_settings {

AppVersionStatus AppVersionStatus::fromPackageInfo(const std::optional<core::PackageInfo> &info,
                                                   std::optional<AppReleaseInfo> release)
{
    AppVersionStatus status;
    status.release = std::move(release);
    if (!info)
        return status;
    const QString name = info->versionName.trimmed();
    if (!name.isEmpty())
        status.versionName = name;
    bool parsed = false;
    // "43+7" gives 43; an empty text or "abc" fails to parse and keeps the fallback build.
    const int build = info->buildNumber.section(QLatin1Char('+'), 0, 0).trimmed().toInt(&parsed, 10);
    if (parsed)
        status.buildNumber = build;
    return status;
}

QString AppVersionStatus::statusLabel() const
{
    if (!hasGlobalRelease())
        return QStringLiteral("Aucune release globale publiee");
    // A release with a name but build 0 passes the first test, requires nothing and is reported as
    // up to date.
    if (requiresUpdate())
        return QStringLiteral("Mise a jour requise");
    return QStringLiteral("Version a jour");
}

} // namespace general_settings
