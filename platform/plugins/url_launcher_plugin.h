#pragma once

#include <QUrl>

namespace plugins {

// Opens tel:, sms:, mailto: and web links with the system's handler.
class UrlLauncherPlugin {
public:
    virtual ~UrlLauncherPlugin();

    virtual bool launchUrl(const QUrl &url) = 0;
};

} // namespace plugins
