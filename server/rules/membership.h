#pragma once

#include "access_rules.h"

#include <QString>

namespace server::rules {

// One account's membership of one restaurant, read as the application reads it: the member
// document restaurants/{rid}/staff/{uid}, or its older mirror staff_users/{uid} when there is
// none; the role normalised, active unless stored false.
struct Membership {
    bool exists = false;
    QString role; // "admin", "manager" or "staff"
    bool active = false;

    bool isActiveMember() const { return exists && active; }
    bool isActiveManager() const { return isActiveMember() && (role == u"admin" || role == u"manager"); }
    bool isActiveAdmin() const { return isActiveMember() && role == u"admin"; }

    // One lookup, two for a member known only by the older mirror.
    static Membership read(RuleLookup &lookup, const QString &restaurantId, const QString &uid);
};

namespace memberpaths {
QString restaurant(const QString &restaurantId);
QString staff(const QString &restaurantId, const QString &uid);
QString legacyStaff(const QString &restaurantId, const QString &uid);
QString invite(const QString &code);
QString accessRequest(const QString &restaurantId, const QString &uid);
} // namespace memberpaths

// "owner" and "admin" give "admin", "manager" gives "manager", anything else "staff".
QString normalizeRole(const QString &role);

} // namespace server::rules
