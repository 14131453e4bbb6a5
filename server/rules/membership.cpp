/*
 * Turns a stored member record into the membership that access conditions test, and builds the
 * paths of the documents they look up. Reading tries the staff path, then the mirror, and
 * normalises the role, so that later comparisons need only three lower-case words. An account
 * without a record gets a default Membership, which fails each of the isActive checks.
 */
#include "membership.h"

#include "stored_fields.h"

namespace server::rules {

QString normalizeRole(const QString &role)
{
    const QString value = role.trimmed().toLower();
    if (value == u"owner" || value == u"admin")
        return QStringLiteral("admin");
    if (value == u"manager")
        return QStringLiteral("manager");
    // An empty or unknown role gets the least rights instead of an error: " Owner " gives admin,
    // "chef" gives staff.
    return QStringLiteral("staff");
}

Membership Membership::read(RuleLookup &lookup, const QString &restaurantId, const QString &uid)
{
    if (restaurantId.isEmpty() || uid.isEmpty())
        return {};
    auto document = lookup.document(memberpaths::staff(restaurantId, uid));
    // An existing staff record decides alone: if it is switched off, an active mirror does not
    // help.
    if (!document)
        document = lookup.document(memberpaths::legacyStaff(restaurantId, uid));
    if (!document)
        return {};
    return {true, normalizeRole(fields::text(*document, "role")), fields::trueUnlessFalse(*document, "active")};
}

namespace memberpaths {

QString restaurant(const QString &restaurantId)
{
    return QStringLiteral("restaurants/") + restaurantId;
}

QString staff(const QString &restaurantId, const QString &uid)
{
    return restaurant(restaurantId) + QStringLiteral("/staff/") + uid;
}

QString legacyStaff(const QString &restaurantId, const QString &uid)
{
    return restaurant(restaurantId) + QStringLiteral("/staff_users/") + uid;
}

QString invite(const QString &code)
{
    return QStringLiteral("restaurant_invites/") + code;
}

QString accessRequest(const QString &restaurantId, const QString &uid)
{
    return restaurant(restaurantId) + QStringLiteral("/access_requests/") + uid;
}

} // namespace memberpaths

} // namespace server::rules
