/*
 * Converts one payment to and from its stored map and gives the cleaned amount and tip. Writing
 * cleans amount, changeDue and tipAmount, while reading keeps the stored numbers as they are, so
 * an entry just read still needs sanitizedAmount and sanitizedTip before its figures are counted.
 */
#include "room_payment_entry.h"

#include "features/orders/domain/money.h"
#include "features/orders/domain/stored_fields.h"

namespace orders {

docdb::Map RoomPaymentEntry::toMap() const
{
    docdb::Array allocations;
    for (const auto &a : lineAllocations)
        allocations.append(a.toMap());

    docdb::Map map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("amount"), sanitizedAmount());
    // The key is written even without a received amount, unlike customerId, whose key is left out
    // when blank.
    map.insert(QStringLiteral("receivedAmount"), receivedAmount ? docdb::Value(*receivedAmount) : docdb::Value());
    map.insert(QStringLiteral("changeDue"), orders::sanitizedAmount(changeDue));
    map.insert(QStringLiteral("tipAmount"), sanitizedTip());
    map.insert(QStringLiteral("methodKey"), methodKey);
    map.insert(QStringLiteral("methodLabel"), methodLabel);
    map.insert(QStringLiteral("createdAt"), stored::dateValue(createdAt));
    map.insert(QStringLiteral("lineAllocations"), allocations);
    const QString customer = customerId.trimmed();
    if (!customer.isEmpty())
        map.insert(QStringLiteral("customerId"), customer);
    return map;
}

RoomPaymentEntry RoomPaymentEntry::fromMap(const docdb::Map &map)
{
    RoomPaymentEntry entry;
    entry.id = stored::text(map, QStringLiteral("id"));
    entry.amount = stored::number(map, QStringLiteral("amount"), 0.0);
    entry.receivedAmount = stored::optionalNumber(map, QStringLiteral("receivedAmount"));
    entry.changeDue = stored::number(map, QStringLiteral("changeDue"), 0.0);
    entry.tipAmount = stored::number(map, QStringLiteral("tipAmount"), 0.0);
    entry.methodKey = stored::text(map, QStringLiteral("methodKey"));
    entry.methodLabel = stored::text(map, QStringLiteral("methodLabel"));
    // The fallback only when needed: each local time costs a time zone lookup.
    if (auto createdAt = stored::date(map, QStringLiteral("createdAt")))
        entry.createdAt = std::move(*createdAt);
    else
        entry.createdAt = QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
    // Allocations with a blank line id or a quantity below 1 are dropped: of quantities 2, 0 and
    // -1 only the first stays. toMap writes them all, so the filter acts on reading alone.
    for (const auto &m : stored::mapEntries(map, QStringLiteral("lineAllocations"))) {
        auto allocation = RoomPaymentLineAllocation::fromMap(m);
        if (!allocation.lineId.trimmed().isEmpty() && allocation.quantity >= 1)
            entry.lineAllocations.append(allocation);
    }
    entry.customerId = stored::text(map, QStringLiteral("customerId")).trimmed();
    return entry;
}

double RoomPaymentEntry::sanitizedAmount() const
{
    // The orders:: qualifier is needed: inside the struct the plain name finds this method, which
    // takes no argument.
    return orders::sanitizedAmount(amount);
}

double RoomPaymentEntry::sanitizedTip() const
{
    return orders::sanitizedAmount(tipAmount);
}

} // namespace orders
