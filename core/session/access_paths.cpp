/*
 * Builds the paths of the account, restaurant, membership, access request and invitation
 * documents. The builders share one helper that checks the segments before joining them, so a bad
 * id is refused before a path exists. The keys that link a restaurant to an account are built here
 * too, for callers to merge into the user document.
 */
#include "access_paths.h"

#include "platform/docdb/document_path.h"

namespace core::accesspaths {

namespace {

QString checked(std::initializer_list<QString> segments)
{
    QStringList parts;
    for (const auto &segment : segments) {
        docdb::paths::checkSegment(segment);
        parts.append(segment);
    }
    return docdb::paths::join(parts);
}

} // namespace

QString userDoc(const QString &uid)
{
    return checked({QStringLiteral("users"), uid});
}

QString restaurantDoc(const QString &restaurantId)
{
    return checked({QStringLiteral("restaurants"), restaurantId});
}

QString staffDoc(const QString &restaurantId, const QString &uid)
{
    return checked({QStringLiteral("restaurants"), restaurantId, QStringLiteral("staff"), uid});
}

QString legacyStaffDoc(const QString &restaurantId, const QString &uid)
{
    return checked({QStringLiteral("restaurants"), restaurantId, QStringLiteral("staff_users"), uid});
}

QString accessRequestDoc(const QString &restaurantId, const QString &uid)
{
    return checked({QStringLiteral("restaurants"), restaurantId, QStringLiteral("access_requests"), uid});
}

QString inviteDoc(const QString &code)
{
    return checked({QStringLiteral("restaurant_invites"), code});
}

docdb::Map activeRestaurantLink(const QString &restaurantId)
{
    // The array union adds the id to those already stored instead of replacing the list, so
    // restaurants linked earlier stay linked.
    return {
        {QStringLiteral("activeRestaurantId"), restaurantId},
        {QStringLiteral("restaurantIds"), docdb::Value::arrayUnion(docdb::Array{docdb::Value(restaurantId)})},
        {QStringLiteral("updatedAt"), docdb::Value::serverTimestamp()},
    };
}

} // namespace core::accesspaths
