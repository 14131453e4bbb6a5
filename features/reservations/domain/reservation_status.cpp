/*
 * Translates a reservation's status to its stored word and back, the docdb::Value overload going
 * through the text one. Both directions fall back to planned.
 */
#include "reservation_status.h"

namespace reservations {

QString storageName(ReservationStatus status)
{
    switch (status) {
    case ReservationStatus::arrived: return QStringLiteral("arrived");
    case ReservationStatus::cancelled: return QStringLiteral("cancelled");
    case ReservationStatus::planned: break;
    }
    return QStringLiteral("planned");
}

ReservationStatus reservationStatusFromStorage(const QString &text)
{
    const QString word = text.trimmed().toLower();
    // The input is lower-cased above, so these words must stay lower case: " Arrivé " becomes
    // "arrivé" and matches.
    if (word == u"arrived" || word == u"arrive" || word == u"arrivé")
        return ReservationStatus::arrived;
    if (word == u"cancelled" || word == u"annule" || word == u"annulé")
        return ReservationStatus::cancelled;
    return ReservationStatus::planned;
}

ReservationStatus reservationStatusFromStorage(const docdb::Value &value)
{
    return reservationStatusFromStorage(value.toText());
}

} // namespace reservations
