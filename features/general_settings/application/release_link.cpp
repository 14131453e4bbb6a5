/*
 * Screens a release link, then passes it to the launcher or logs and drops it.
 */
#include "release_link.h"

#include <QDebug>
#include <QUrl>

namespace general_settings {

void openReleaseDownloadLink(plugins::UrlLauncherPlugin *launcher, const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qDebug() << "Lien de mise a jour ignore :" << link;
        return;
    }
    if (launcher)
        launcher->launchUrl(url);
}

} // namespace general_settings
