#include "reservation_custom_field.h"

#include "stored_flags.h"

namespace reservations {

ReservationCustomField ReservationCustomField::fromMap(const docdb::Map &map)
{
    return {
        .id = map.value(QStringLiteral("id")).toText(),
        .label = map.value(QStringLiteral("label")).toText(),
        .visible = onUnlessFalse(map, QStringLiteral("visible")),
        .createdByUser = onUnlessFalse(map, QStringLiteral("createdByUser")),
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
