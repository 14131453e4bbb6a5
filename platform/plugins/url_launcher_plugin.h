#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

namespace plugins {

// Opens tel:, sms:, mailto: and web links with the system's handler.
class UrlLauncherPlugin {
public:
    virtual ~UrlLauncherPlugin();

    virtual bool launchUrl(const QUrl &url) = 0;
    // Opens a file of this machine with the system's viewer; false when nothing could open it.
    virtual QCoro::Task<bool> openFile(QString path);
};

} // namespace plugins
