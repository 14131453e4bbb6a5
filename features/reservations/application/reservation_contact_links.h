#pragma once

#include "features/reservations/domain/reservation.h"

#include <QUrl>

namespace reservations {

// The links a reservation card opens and the texts it fills in.
namespace contactlinks {

// Trimmed, only the digits and "+" kept.
QString sanitizedPhone(const QString &phone);
// "Client" for a blank name.
QString customerLabel(const Reservation &reservation);
// "vendredi 13 juin", not capitalised.
QString dateLabel(const Reservation &reservation);
QString timeLabel(const Reservation &reservation);
// {nom}, {date}, {heure}, {personnes} and {restaurant} (the name customers know the
// restaurant by), in this order; other braces stay.
QString interpolate(const QString &text, const Reservation &reservation, const QString &restaurantName);
QUrl callLink(const QString &phone);
// The body goes as one query component encoded here: every byte outside the unreserved
// set is percent-encoded, so "+", "&", "#" and spaces reach the messaging application as typed.
QUrl smsLink(const QString &phone, const QString &body);
QString encodeQueryComponent(const QString &text);

} // namespace contactlinks
} // namespace reservations
