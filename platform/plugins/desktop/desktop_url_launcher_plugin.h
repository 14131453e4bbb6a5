#pragma once

#include "platform/plugins/url_launcher_plugin.h"

#include <chrono>

namespace plugins {

class DesktopUrlLauncherPlugin : public UrlLauncherPlugin {
public:
    // The opener is the desktop's own command; a viewer that is still open after the grace
    // time counts as opened.
    explicit DesktopUrlLauncherPlugin(QString opener = QStringLiteral("xdg-open"),
                                      std::chrono::milliseconds grace = std::chrono::seconds(5));

    bool launchUrl(const QUrl &url) override;
    QCoro::Task<bool> openFile(QString path) override;

private:
    QString m_opener;
    std::chrono::milliseconds m_grace;
};

} // namespace plugins
