/*
 * Builds the errors of refused session operations, choosing the tag by comparing the code with
 * three fixed ones.
 */
#include "session_errors.h"

#include "platform/auth/auth_error.h"

namespace core {

docdb::CloudError accessError(const QString &code, const QString &message)
{
    const bool authCode = code == accesscodes::notAuthenticated || code == accesscodes::insufficientPermissions
        || code == accesscodes::userCreationFailed;
    return authCode ? docdb::CloudError(auth::authErrorTag, code, message) : docdb::CloudError::refusal(code, message);
}

// The code is one of the three compared above, so the error carries the authentication tag.
docdb::CloudError notSignedInError()
{
    return accessError(accesscodes::notAuthenticated, QStringLiteral("Aucun utilisateur connecte."));
}

} // namespace core
