#pragma once

#include "restaurant_profile.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace restaurant {

// Pure questions on the weekly opening hours, in the device's local time as given;
// the profile's time zone is not consulted.

// "yyyy-MM-dd" followed by "-midi", "-soir" or "-service": the scope in which daily
// order numbers restart. A moment up to 120 minutes around a service belongs to it;
// late evening belongs to the day's last service.
QString serviceKeyForDateTime(const RestaurantProfile &profile, const QDateTime &dateTime);
// "yyyy-MM-dd-service": the key of a moment that belongs to no service.
QString calendarServiceKey(const QDate &date);
RestaurantOpeningHours openingHoursForDay(const RestaurantProfile &profile, const QDate &date);
bool isClosedDay(const RestaurantProfile &profile, const QDate &date);
// Inside the lunch or dinner range, bounds included, without tolerance.
bool isWithinAnyOpeningRange(const RestaurantProfile &profile, const QDateTime &dateTime);
// "Fermé", "Ouvert", or the complete ranges joined by " • ".
QString openingSummaryForDay(const RestaurantProfile &profile, const QDate &date);

} // namespace restaurant
