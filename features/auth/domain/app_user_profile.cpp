#include "app_user_profile.h"

#include "core/format/iso_date_time.h"

namespace auth {

namespace memberfields {

std::optional<QString> text(const docdb::Map &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->isNull())
        return std::nullopt;
    return it->toText();
}

bool trueUnlessFalse(const docdb::Map &map, const QString &key)
{
    const auto it = map.constFind(key);
    return !(it != map.constEnd() && it->isBool() && !it->toBool());
}

bool isTrue(const docdb::Map &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it != map.constEnd() && it->isBool() && it->toBool();
}

} // namespace memberfields

AppUserProfile AppUserProfile::fromMap(const std::optional<docdb::Map> &map, const QString &uid, const QDateTime &now)
{
    const docdb::Map data = map.value_or(docdb::Map{});
    const auto textOr = [&data](const char *key, const QString &fallback) {
        return memberfields::text(data, QString::fromLatin1(key)).value_or(fallback);
    };
    const QString nowText = core::toLocalIsoText(now);
    AppUserProfile profile;
    profile.uid = uid;
    profile.email = textOr("email", {});
    profile.displayName = textOr("displayName", {});
    profile.username = textOr("username", {});
    profile.phone = textOr("phone", {});
    profile.jobTitle = textOr("jobTitle", {});
    profile.provider = textOr("provider", {});
    profile.role = textOr("role", QStringLiteral("staff"));
    profile.restaurantId = textOr("restaurantId", {});
    profile.active = memberfields::trueUnlessFalse(data, QStringLiteral("active"));
    profile.emailVerified = memberfields::isTrue(data, QStringLiteral("emailVerified"));
    profile.createdAt = textOr("createdAt", nowText);
    profile.updatedAt = textOr("updatedAt", nowText);
    return profile;
}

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
