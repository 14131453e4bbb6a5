#pragma once

#include "platform/auth/auth_user.h"

#include <QCborMap>
#include <QCborValue>

namespace auth {

// The account as the document server and its devices exchange it: {"uid", "email"?, "displayName"?,
// "emailVerified", "providers"}. Throws the auth "internal-error" when the answer has no uid.
AuthUser userFromWire(const QCborValue &value);
QCborMap userToWire(const AuthUser &user);

} // namespace auth
