/*
 * Returns the first of trade name and name that is not blank, trimmed; a text of spaces counts as
 * blank and falls through to the fixed name.
 */
#include "restaurant_display_name.h"

#include "restaurant_profile.h"

namespace restaurant {

QString restaurantDisplayName(const QString &tradeName, const QString &name)
{
    for (const QString &candidate : {tradeName, name})
        if (!candidate.trimmed().isEmpty())
            return candidate.trimmed();
    return QStringLiteral("Orvanel");
}

QString restaurantDisplayName(const RestaurantProfile &profile)
{
    return restaurantDisplayName(profile.tradeName, profile.name);
}

} // namespace restaurant
