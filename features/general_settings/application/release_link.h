#pragma once

#include "platform/plugins/url_launcher_plugin.h"
#include "platform/state/provider.h"

#include <QString>

namespace general_settings {

// Hands a release's download link to the launcher: only an absolute https link with a host,
// because the link comes from a document and the system handler would open any scheme or
// path. Anything else is treated as unparsable: nothing opens. The launcher's answer is ignored.
void openReleaseDownloadLink(plugins::UrlLauncherPlugin *launcher, const QString &link);

} // namespace general_settings
