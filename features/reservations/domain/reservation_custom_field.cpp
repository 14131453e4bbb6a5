/*
 * Maps a custom field definition to and from its stored form. Both directions use the same four
 * keys, so a key must be changed in both.
 */
#include "reservation_custom_field.h"

#include "platform/docdb/field_readers.h"

namespace reservations {

using docdb::fields::trueUnlessFalse;

ReservationCustomField ReservationCustomField::fromMap(const docdb::Map &map)
{
    // Designated initialisers have to follow the order in which the struct declares its members.
    return {
        .id = map.value(QStringLiteral("id")).toText(),
        .label = map.value(QStringLiteral("label")).toText(),
        .visible = trueUnlessFalse(map, QStringLiteral("visible")),
        .createdByUser = trueUnlessFalse(map, QStringLiteral("createdByUser")),
    };
}

docdb::Map ReservationCustomField::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("visible"), visible},
            {QStringLiteral("createdByUser"), createdByUser}};
}

} // namespace reservations
