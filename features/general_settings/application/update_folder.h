#pragma once

#include <QString>

namespace general_settings {

// The private folder "orvanel_updates" under `temporaryRoot`, made 0700 (parents created).
// Refused with AppUpdateException when it is a symbolic link, not a folder, or another
// user's: the temporary folder is shared, and a package must not land where others write.
QString ensurePrivateUpdateFolder(const QString &temporaryRoot);

// "release_" + the id with every character outside A-Z a-z 0-9 . _ - made "_", + ".apk".
QString updatePackageFileName(const QString &normalizedReleaseId);

} // namespace general_settings
