/*
 * Converts an account to and from its CBOR map. Reading is strict about the uid alone; writing
 * leaves out optional fields that are not set, so that they come back unset.
 */
#include "auth_user_wire.h"

#include "platform/auth/auth_error.h"

#include <QCborArray>

namespace auth {

AuthUser userFromWire(const QCborValue &value)
{
    const QCborMap map = value.toMap();
    AuthUser user;
    user.uid = map.value(QLatin1StringView("uid")).toString();
    // A value that is not a map becomes an empty map above, so it fails here as well.
    if (user.uid.isEmpty())
        throw authError(codes::internal, QStringLiteral("Reponse du serveur des comptes illisible."));
    const QCborValue email = map.value(QLatin1StringView("email"));
    // A missing or non-text e-mail leaves the optional unset, which is distinct from an empty
    // text.
    if (email.isString())
        user.email = email.toString();
    const QCborValue displayName = map.value(QLatin1StringView("displayName"));
    if (displayName.isString())
        user.displayName = displayName.toString();
    // A missing or non-boolean flag reads as false, so the address counts as unverified.
    user.emailVerified = map.value(QLatin1StringView("emailVerified")).toBool();
    const QCborArray providers = map.value(QLatin1StringView("providers")).toArray();
    for (const QCborValue &provider : providers)
        user.providerIds.append(provider.toString());
    return user;
}

QCborMap userToWire(const AuthUser &user)
{
    QCborMap map;
    map.insert(QLatin1StringView("uid"), user.uid);
    if (user.email)
        map.insert(QLatin1StringView("email"), *user.email);
    if (user.displayName)
        map.insert(QLatin1StringView("displayName"), *user.displayName);
    map.insert(QLatin1StringView("emailVerified"), user.emailVerified);
    map.insert(QLatin1StringView("providers"), QCborArray::fromStringList(user.providerIds));
    return map;
}

} // namespace auth
