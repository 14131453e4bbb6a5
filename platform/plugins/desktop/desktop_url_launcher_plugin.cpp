#include "platform/plugins/desktop/desktop_url_launcher_plugin.h"

#include <QDesktopServices>

namespace plugins {

bool DesktopUrlLauncherPlugin::launchUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace plugins
