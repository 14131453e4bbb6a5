#pragma once

#include "platform/docdb/cloud_error.h"

#include <QString>

namespace auth {

inline const QString authErrorTag = QStringLiteral("firebase_auth");

// Codes the login page recognises, plus the few the service needs besides.
namespace codes {
// Unknown e-mail and wrong password alike, so that sign-in does not tell which accounts exist.
inline const QString invalidCredential = QStringLiteral("invalid-credential");
inline const QString userNotFound = QStringLiteral("user-not-found");
inline const QString emailAlreadyInUse = QStringLiteral("email-already-in-use");
inline const QString weakPassword = QStringLiteral("weak-password");
inline const QString invalidEmail = QStringLiteral("invalid-email");
inline const QString tooManyRequests = QStringLiteral("too-many-requests");
inline const QString noCurrentUser = QStringLiteral("no-current-user");
inline const QString internal = QStringLiteral("internal-error");
// No mail relay: a password reset or an address check cannot be sent.
inline const QString mailNotConfigured = QStringLiteral("mail-not-configured");
} // namespace codes

// The error for a code, with its French message.
docdb::CloudError authError(const QString &code);
docdb::CloudError authError(const QString &code, const QString &message);

} // namespace auth
