#pragma once

#include "features/restaurant/domain/restaurant_profile.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace reservations {

// What the add and edit forms check before writing.
namespace formrules {

// At least 8 characters once only the digits and "+" are kept.
bool looksLikePhone(const QString &text);
// The trimmed text as a whole number; 0 when it is not one.
int parseGuests(const QString &text);
// The first failure's message, in the order name, guests, phone; none when valid.
std::optional<QString> validate(const QString &name, int guests, const QString &phone);

enum class HoursWarning { none, closedDay, outsideHours };
HoursWarning hoursWarningFor(const restaurant::RestaurantProfile &profile, const QDateTime &reservedAt);
QString warningTitle(HoursWarning warning);
QString warningText(HoursWarning warning);

} // namespace formrules
} // namespace reservations
