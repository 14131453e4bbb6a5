/*
 * Reads a join request from a stored document, filling missing texts from the document id, the
 * caller's restaurant or fixed defaults.
 */
#include "restaurant_access_request.h"

#include "core/format/iso_date_time.h"
#include "platform/docdb/field_readers.h"

namespace auth {

RestaurantAccessRequest RestaurantAccessRequest::fromSnapshot(const docdb::DocumentSnapshot &snapshot,
                                                              const QString &restaurantId)
{
    const docdb::Map &data = snapshot.data;
    const auto textOr = [&data](const char *key, const QString &fallback) {
        return docdb::fields::optionalText(data, QString::fromLatin1(key)).value_or(fallback);
    };
    RestaurantAccessRequest request;
    // A stored "userId" wins over the document id, and likewise a stored "restaurantId" over the
    // argument.
    request.userId = textOr("userId", snapshot.id());
    request.restaurantId = textOr("restaurantId", restaurantId);
    request.restaurantName = textOr("restaurantName", {});
    request.email = textOr("email", {});
    request.displayName = textOr("displayName", {});
    request.phone = textOr("phone", {});
    request.jobTitle = textOr("jobTitle", {});
    // A request stored without a status therefore counts as pending in isPending().
    request.status = textOr("status", QStringLiteral("pending"));
    request.inviteCode = textOr("inviteCode", {});
    // Unlike the texts, the date has no substitute such as the current time.
    request.createdAt = core::readLenientDateTime(data.value(QStringLiteral("createdAt")));
    return request;
}

} // namespace auth
