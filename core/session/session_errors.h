#pragma once

#include "platform/docdb/cloud_error.h"

#include <QString>

namespace core {

// Refusals of the session and access operations: the authentication tag for
// "not-authenticated", "insufficient-permissions" and "user-creation-failed",
// the program's refusal tag for every other code (their French message reaches the screen).
docdb::CloudError accessError(const QString &code, const QString &message);

namespace accesscodes {
inline const QString notAuthenticated = QStringLiteral("not-authenticated");
inline const QString insufficientPermissions = QStringLiteral("insufficient-permissions");
inline const QString userCreationFailed = QStringLiteral("user-creation-failed");
} // namespace accesscodes

docdb::CloudError notSignedInError();

} // namespace core
