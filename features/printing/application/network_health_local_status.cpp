/*
 * Builds the version text from the name and the build number, leaving out a blank name or a build
 * below 1.
 */
#include "network_health_local_status.h"

namespace printing {

QString NetworkHealthLocalStatus::appVersionLabel() const
{
    const QString name = appVersionName.trimmed();
    // Build 0 adds no suffix.
    if (!name.isEmpty())
        return appBuildNumber >= 1 ? name + QLatin1Char('+') + QString::number(appBuildNumber) : name;
    return appBuildNumber >= 1 ? QStringLiteral("build ") + QString::number(appBuildNumber)
                               : QStringLiteral("Version inconnue");
}

} // namespace printing
