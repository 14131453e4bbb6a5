/*
 * Turns a stored map into a complete profile value and derives changed copies of it. Every text
 * key read here has a fallback, so an absent map passes through the same path as one with no keys.
 */
#include "app_user_profile.h"

#include "core/format/iso_date_time.h"
#include "platform/docdb/field_readers.h"

namespace auth {

AppUserProfile AppUserProfile::fromMap(const std::optional<docdb::Map> &map, const QString &uid, const QDateTime &now)
{
    const docdb::Map data = map.value_or(docdb::Map{});
    const auto textOr = [&data](const char *key, const QString &fallback) {
        return docdb::fields::optionalText(data, QString::fromLatin1(key)).value_or(fallback);
    };
    // Formatted once, so a profile missing both dates gets the same text in each.
    const QString nowText = core::toLocalIsoText(now);
    AppUserProfile profile;
    // The uid comes from the caller; a "uid" key in the map is not read.
    profile.uid = uid;
    profile.email = textOr("email", {});
    profile.displayName = textOr("displayName", {});
    profile.username = textOr("username", {});
    profile.phone = textOr("phone", {});
    profile.jobTitle = textOr("jobTitle", {});
    profile.provider = textOr("provider", {});
    profile.role = textOr("role", QStringLiteral("staff"));
    profile.restaurantId = textOr("restaurantId", {});
    profile.active = docdb::fields::trueUnlessFalse(data, QStringLiteral("active"));
    profile.emailVerified = docdb::fields::isTrue(data, QStringLiteral("emailVerified"));
    profile.createdAt = textOr("createdAt", nowText);
    profile.updatedAt = textOr("updatedAt", nowText);
    return profile;
}

// An unset change keeps the current value, while a set but empty string overwrites it.
AppUserProfile AppUserProfile::copyWith(const Changes &changes) const
{
    AppUserProfile copy = *this;
    if (changes.restaurantId)
        copy.restaurantId = *changes.restaurantId;
    if (changes.role)
        copy.role = *changes.role;
    return copy;
}

} // namespace auth
