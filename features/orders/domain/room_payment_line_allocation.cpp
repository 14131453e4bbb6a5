/*
 * Maps one allocation to three stored keys and back, unchecked in both directions; a quantity that
 * falls back to 0 is accepted here, and it is RoomPaymentEntry::fromMap that drops quantities
 * below 1.
 */
#include "room_payment_line_allocation.h"

#include "features/orders/domain/stored_fields.h"

namespace orders {

docdb::Map RoomPaymentLineAllocation::toMap() const
{
    docdb::Map map;
    map.insert(QStringLiteral("lineId"), lineId);
    map.insert(QStringLiteral("quantity"), quantity);
    map.insert(QStringLiteral("amount"), amount);
    return map;
}

RoomPaymentLineAllocation RoomPaymentLineAllocation::fromMap(const docdb::Map &map)
{
    RoomPaymentLineAllocation allocation;
    allocation.lineId = stored::text(map, QStringLiteral("lineId"));
    allocation.quantity = stored::integer(map, QStringLiteral("quantity"), 0);
    allocation.amount = stored::number(map, QStringLiteral("amount"), 0.0);
    return allocation;
}

} // namespace orders
