/*
 * Moves message templates between their struct and the stored map, and supplies the built-in texts
 * used when settings hold no templates of their own. toMap writes the same five keys that fromMap
 * reads, so a key renamed on one side must be renamed on the other.
 */
#include "reservation_message_template.h"

#include "platform/docdb/field_readers.h"

namespace reservations {

using docdb::fields::isTrue;
using docdb::fields::trueUnlessFalse;

ReservationMessageTemplate ReservationMessageTemplate::fromMap(const docdb::Map &map)
{
    // The reader chosen for a flag matches the member's own default: enabled starts true, system
    // starts false.
    return {
        .id = map.value(QStringLiteral("id")).toText(),
        .title = map.value(QStringLiteral("title")).toText(),
        .message = map.value(QStringLiteral("message")).toText(),
        .enabled = trueUnlessFalse(map, QStringLiteral("enabled")),
        .system = isTrue(map, QStringLiteral("system")),
    };
}

docdb::Map ReservationMessageTemplate::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("message"), message},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("system"), system}};
}

QList<ReservationMessageTemplate> ReservationMessageTemplate::defaults()
{
    // These initialisers are positional (id, title, message, enabled, system), so reordering the
    // struct's members would swap values here, the two flags without a compile error.
    return {
        {QStringLiteral("confirmation"), QStringLiteral("Confirmation"),
         QStringLiteral("Bonjour {nom}, nous vous confirmons avec plaisir votre réservation chez {restaurant} pour le "
                        "{date} à {heure}."),
         true, true},
        {QStringLiteral("refusal"), QStringLiteral("Refus"),
         QStringLiteral("Bonjour {nom}, nous vous remercions pour votre demande. Malheureusement, nous ne pouvons pas "
                        "confirmer votre réservation chez {restaurant} pour le {date} à {heure}."),
         true, true},
    };
}

} // namespace reservations
