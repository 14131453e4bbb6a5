#pragma once

#include "platform/docdb/value.h"

#include <QString>

namespace reservations {

enum class ReservationStatus { planned, arrived, cancelled };

// The stored word: "planned", "arrived" or "cancelled".
QString storageName(ReservationStatus status);

// Lenient: any value, trimmed and lower-cased; the French words (with or without
// accents) are accepted; anything else is planned.
ReservationStatus reservationStatusFromStorage(const docdb::Value &value);
ReservationStatus reservationStatusFromStorage(const QString &text);

} // namespace reservations
