#pragma once

#include "platform/plugins/url_launcher_plugin.h"

#include <chrono>

namespace plugins {

class DesktopUrlLauncherPlugin : public UrlLauncherPlugin {
public:
    // The opener is the desktop's own command; a viewer that is still open after the grace
    // time counts as opened. The grace outlasts an opener that tries every browser it knows
    // before it gives up (about 7 s on a machine without a PDF viewer).
    explicit DesktopUrlLauncherPlugin(QString opener = QStringLiteral("xdg-open"),
                                      std::chrono::milliseconds grace = std::chrono::seconds(15));

    bool launchUrl(const QUrl &url) override;
    QCoro::Task<bool> openFile(QString path) override;

private:
    QString m_opener;
    std::chrono::milliseconds m_grace;
};

} // namespace plugins
