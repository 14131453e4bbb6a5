#pragma once

#include "platform/plugins/url_launcher_plugin.h"

namespace plugins {

class DesktopUrlLauncherPlugin : public UrlLauncherPlugin {
public:
    bool launchUrl(const QUrl &url) override;
};

} // namespace plugins
