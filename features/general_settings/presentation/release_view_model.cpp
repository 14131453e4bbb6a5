/*
 * Reads the version status and the update state from the container on each call instead of caching
 * them, and turns a change of either provider into changed(), on which the bound properties are
 * read again. Without a container the getters fall back to default values and opening the download
 * link does nothing.
 */
#include "release_view_model.h"

#include "core/device/device_providers.h"
#include "features/general_settings/application/app_update_providers.h"
#include "features/general_settings/application/app_version_providers.h"
#include "features/general_settings/application/release_link.h"

namespace general_settings {

void ReleaseViewModel::scopeAttached()
{
    follow(currentAppVersionStatusProvider);
    follow(appUpdateStateProvider);
    // Derived classes add their own follow() calls here, once the container is available and
    // before the first changed().
    watchProviders();
    emit changed();
}

AppVersionStatus ReleaseViewModel::status() const
{
    return container() ? container()->read(currentAppVersionStatusProvider) : AppVersionStatus{};
}

QString ReleaseViewModel::downloadLink() const
{
    const auto shown = release();
    return shown ? shown->downloadUrl.value_or(QString()).trimmed() : QString();
}

AppUpdateState ReleaseViewModel::updateState() const
{
    if (!container())
        return {};
    const auto value = container()->read(appUpdateStateProvider);
    // The pointer is null when the provider holds no value, hence the default state.
    const auto *state = value.valueOrNull();
    return state ? *state : AppUpdateState{};
}

QString ReleaseViewModel::updateMessage() const
{
    return updateState().message.value_or(QString()).trimmed();
}

bool ReleaseViewModel::updateBusy() const
{
    const AppUpdatePhase phase = updateState().phase;
    return phase == AppUpdatePhase::downloadingFromCloud || phase == AppUpdatePhase::installing;
}

void ReleaseViewModel::openDownloadLink() const
{
    if (container())
        openReleaseDownloadLink(container()->read(core::urlLauncherProvider), downloadLink());
}

} // namespace general_settings
