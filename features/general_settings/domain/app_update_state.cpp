/*
 * Derives update states from earlier ones and words the version of a package; both methods return
 * new values and leave their object unchanged.
 */
#include "app_update_state.h"

namespace general_settings {

AppUpdateState AppUpdateState::copyWith(const Changes &changes) const
{
    AppUpdateState next;
    next.phase = changes.phase.value_or(phase);
    next.supportsInstall = changes.supportsInstall.value_or(supportsInstall);
    // `next` starts without a message, so clearMessage wins even over a message given with it.
    if (!changes.clearMessage)
        next.message = changes.message;
    return next;
}

QString AppUpdatePackage::versionLabel() const
{
    const QString name = versionName.trimmed();
    if (!name.isEmpty())
        return buildNumber > 0 ? name + QLatin1Char('+') + QString::number(buildNumber) : name;
    if (buildNumber < 1)
        return QStringLiteral("Version inconnue");
    return QStringLiteral("build ") + QString::number(buildNumber);
}

} // namespace general_settings
