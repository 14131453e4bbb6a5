#include "room_table_state.h"

#include "features/orders/domain/copy_fields.h"
#include "features/orders/domain/stored_fields.h"

namespace orders {

using copying::assignIfGiven;
using copying::assignOrClear;

namespace {

// Trimmed, empty entries and repeats dropped, first occurrence kept.
QStringList readDeliveryLineIds(const docdb::Map &map)
{
    QStringList ids;
    for (const QString &entry : stored::texts(map, QStringLiteral("deliveryLineIds"))) {
        const QString id = entry.trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QList<RoomPaymentEntry> readPayments(const docdb::Map &map)
{
    QList<RoomPaymentEntry> payments;
    for (const auto &m : stored::mapEntries(map, QStringLiteral("payments"))) {
        auto entry = RoomPaymentEntry::fromMap(m);
        if (entry.sanitizedAmount() != 0.0 || entry.sanitizedTip() != 0.0)
            payments.append(entry);
    }
    return payments;
}

std::optional<QString> nonEmptyTrimmed(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

docdb::Array RoomTableState::linesToArray(const QList<RoomOrderLine> &lines)
{
    docdb::Array lineArray;
    lineArray.reserve(lines.size());
    for (const auto &line : lines)
        lineArray.append(line.toMap());
    return lineArray;
}

QList<RoomOrderLine> RoomTableState::linesFromMap(const docdb::Map &map)
{
    QList<RoomOrderLine> lines;
    for (const auto &m : stored::mapEntries(map, QStringLiteral("lines")))
        lines.append(RoomOrderLine::fromMap(m));
    return lines;
}

docdb::Map RoomTableState::toMap() const
{
    return toMap(linesToArray(lines));
}

docdb::Map RoomTableState::toMap(const docdb::Array &lineArray) const
{
    docdb::Array paymentArray;
    for (const auto &payment : payments)
        paymentArray.append(payment.toMap());
    QStringList deliveryIds = normalizedDeliveryLineIds().values();
    deliveryIds.sort();
    const auto resolvedKey = resolvedPaymentMethodKey();
    const auto resolvedLabel = resolvedPaymentMethodLabel();

    docdb::Map map;
    map.insert(QStringLiteral("label"), label);
    map.insert(QStringLiteral("displayNumber"), displayNumber);
    map.insert(QStringLiteral("continuousNumber"), trackingNumber());
    map.insert(QStringLiteral("dailyNumber"), dailyNumber >= 1 ? dailyNumber : displayNumber);
    map.insert(QStringLiteral("sessionKind"), storageValue(sessionKind));
    map.insert(QStringLiteral("orderType"), orderType());
    map.insert(QStringLiteral("serviceKey"), serviceKey);
    map.insert(QStringLiteral("dailyNumberScope"), dailyNumberScope.isEmpty() ? serviceKey : dailyNumberScope);
    map.insert(QStringLiteral("covers"), covers);
    map.insert(QStringLiteral("lines"), lineArray);
    map.insert(QStringLiteral("isOpen"), isOpen);
    map.insert(QStringLiteral("isClosed"), isClosed);
    map.insert(QStringLiteral("revision"), revision);
    map.insert(QStringLiteral("tableNote"), stored::textValue(tableNote));
    map.insert(QStringLiteral("customerName"), stored::textValue(customerName));
    map.insert(QStringLiteral("customerPhone"), stored::textValue(customerPhone));
    map.insert(QStringLiteral("deliveryAt"), stored::dateValue(deliveryAt));
    map.insert(QStringLiteral("deliveryLineIds"), stored::textArray(deliveryIds));
    map.insert(QStringLiteral("deliveryStatus"), storageValue(deliveryStatus()));
    map.insert(QStringLiteral("deliveredAt"), stored::dateValue(deliveredAt));
    map.insert(QStringLiteral("deliveredByDeviceId"), stored::textValue(deliveredByDeviceId));
    map.insert(QStringLiteral("suiteClaimedAt"), stored::dateValue(suiteClaimedAt));
    map.insert(QStringLiteral("reviewedDuplicatePairKeys"), stored::textArray(reviewedDuplicatePairKeys));
    map.insert(QStringLiteral("mergedIntoTableId"), stored::textValue(mergedIntoTableId));
    map.insert(QStringLiteral("mergedAt"), stored::dateValue(mergedAt));
    map.insert(QStringLiteral("openedAt"), stored::dateValue(openedAt));
    map.insert(QStringLiteral("openedByDeviceId"), stored::textValue(openedByDeviceId));
    map.insert(QStringLiteral("updatedAt"), stored::dateValue(updatedAt));
    map.insert(QStringLiteral("closedAt"), stored::dateValue(closedAt));
    map.insert(QStringLiteral("quoteId"), stored::textValue(quoteId));
    map.insert(QStringLiteral("quotedAt"), stored::dateValue(quotedAt));
    map.insert(QStringLiteral("isPaid"), isPaid);
    map.insert(QStringLiteral("paymentMethod"), paymentMethod ? docdb::Value(storageValue(*paymentMethod)) : docdb::Value());
    map.insert(QStringLiteral("paymentMethodKey"), stored::textValue(resolvedKey));
    map.insert(QStringLiteral("paymentMethodLabel"), stored::textValue(resolvedLabel));
    map.insert(QStringLiteral("paidAt"), stored::dateValue(paidAt));
    map.insert(QStringLiteral("payments"), paymentArray);
    map.insert(QStringLiteral("settlementStatus"), storageValue(settlementStatus()));
    map.insert(QStringLiteral("paidTotal"), paidTotal());
    map.insert(QStringLiteral("remainingTotal"), remainingTotal());
    map.insert(QStringLiteral("tipTotal"), tipTotal());
    map.insert(QStringLiteral("discountAmount"), effectiveDiscountAmount());
    map.insert(QStringLiteral("discountLabel"), stored::textValue(discountLabel));
    map.insert(QStringLiteral("discountedAt"), stored::dateValue(discountedAt));
    return map;
}

RoomTableState RoomTableState::fromMap(const QString &id, const docdb::Map &map)
{
    return fromMap(id, map, linesFromMap(map));
}

RoomTableState RoomTableState::fromMap(const QString &id, const docdb::Map &map, QList<RoomOrderLine> lines)
{
    RoomTableState s;
    s.id = id;
    s.label = stored::text(map, QStringLiteral("label"), id);
    s.displayNumber = stored::integer(map, QStringLiteral("displayNumber"), 0);
    s.continuousNumber = stored::integer(map, QStringLiteral("continuousNumber"), s.displayNumber);
    s.dailyNumber = stored::integer(map, QStringLiteral("dailyNumber"), s.displayNumber);
    auto kindText = stored::optionalText(map, QStringLiteral("orderType"));
    if (!kindText)
        kindText = stored::optionalText(map, QStringLiteral("sessionKind"));
    s.sessionKind = orderSessionKindFromStorageValue(kindText);
    s.serviceKey = stored::text(map, QStringLiteral("serviceKey"));
    s.dailyNumberScope = stored::text(map, QStringLiteral("dailyNumberScope"));
    s.covers = stored::integer(map, QStringLiteral("covers"), 0);
    s.lines = std::move(lines);
    s.isOpen = stored::isTrue(map, QStringLiteral("isOpen"));
    s.isClosed = stored::isTrue(map, QStringLiteral("isClosed"));
    s.revision = stored::integer(map, QStringLiteral("revision"), 0);
    s.tableNote = stored::optionalText(map, QStringLiteral("tableNote"));
    s.customerName = stored::optionalText(map, QStringLiteral("customerName"));
    s.customerPhone = stored::optionalText(map, QStringLiteral("customerPhone"));
    s.deliveryAt = stored::date(map, QStringLiteral("deliveryAt"));
    s.deliveryLineIds = readDeliveryLineIds(map);
    s.deliveredAt = stored::date(map, QStringLiteral("deliveredAt"));
    s.deliveredByDeviceId = stored::optionalText(map, QStringLiteral("deliveredByDeviceId"));
    s.suiteClaimedAt = stored::date(map, QStringLiteral("suiteClaimedAt"));
    s.reviewedDuplicatePairKeys = stored::texts(map, QStringLiteral("reviewedDuplicatePairKeys"));
    s.mergedIntoTableId = stored::optionalText(map, QStringLiteral("mergedIntoTableId"));
    s.mergedAt = stored::date(map, QStringLiteral("mergedAt"));
    s.openedAt = stored::date(map, QStringLiteral("openedAt"));
    s.openedByDeviceId = stored::optionalText(map, QStringLiteral("openedByDeviceId"));
    s.updatedAt = stored::date(map, QStringLiteral("updatedAt"));
    s.closedAt = stored::date(map, QStringLiteral("closedAt"));
    s.quoteId = stored::optionalText(map, QStringLiteral("quoteId"));
    s.quotedAt = stored::date(map, QStringLiteral("quotedAt"));
    s.isPaid = stored::isTrue(map, QStringLiteral("isPaid"));
    s.paymentMethod = roomPaymentMethodFromStorageValue(map.value(QStringLiteral("paymentMethod")));
    s.paymentMethodKey = nonEmptyTrimmed(stored::text(map, QStringLiteral("paymentMethodKey")));
    if (!s.paymentMethodKey && s.paymentMethod)
        s.paymentMethodKey = storageValue(*s.paymentMethod);
    s.paymentMethodLabel = nonEmptyTrimmed(stored::text(map, QStringLiteral("paymentMethodLabel")));
    if (!s.paymentMethodLabel && s.paymentMethod)
        s.paymentMethodLabel = defaultLabel(*s.paymentMethod);
    s.paidAt = stored::date(map, QStringLiteral("paidAt"));
    s.payments = readPayments(map);
    s.discountAmount = stored::number(map, QStringLiteral("discountAmount"), 0.0);
    s.discountLabel = stored::optionalText(map, QStringLiteral("discountLabel"));
    s.discountedAt = stored::date(map, QStringLiteral("discountedAt"));
    return s;
}

RoomTableState RoomTableState::copyWith(const Changes &c) const
{
    RoomTableState copy = *this;
    assignIfGiven(copy.label, c.label);
    assignIfGiven(copy.displayNumber, c.displayNumber);
    assignIfGiven(copy.continuousNumber, c.continuousNumber);
    assignIfGiven(copy.dailyNumber, c.dailyNumber);
    assignIfGiven(copy.serviceKey, c.serviceKey);
    assignIfGiven(copy.dailyNumberScope, c.dailyNumberScope);
    assignIfGiven(copy.covers, c.covers);
    assignIfGiven(copy.lines, c.lines);
    assignIfGiven(copy.isOpen, c.isOpen);
    assignIfGiven(copy.isClosed, c.isClosed);
    assignIfGiven(copy.revision, c.revision);
    assignOrClear(copy.tableNote, c.tableNote, c.clearTableNote);
    assignOrClear(copy.customerName, c.customerName, c.clearCustomerName);
    assignOrClear(copy.customerPhone, c.customerPhone, c.clearCustomerPhone);
    assignOrClear(copy.deliveryAt, c.deliveryAt, c.clearDeliveryAt);
    assignIfGiven(copy.deliveryLineIds, c.deliveryLineIds);
    assignOrClear(copy.deliveredAt, c.deliveredAt, c.clearDeliveredAt);
    assignOrClear(copy.deliveredByDeviceId, c.deliveredByDeviceId, c.clearDeliveredByDeviceId);
    assignOrClear(copy.suiteClaimedAt, c.suiteClaimedAt, false);
    assignIfGiven(copy.reviewedDuplicatePairKeys, c.reviewedDuplicatePairKeys);
    assignOrClear(copy.mergedIntoTableId, c.mergedIntoTableId, false);
    assignOrClear(copy.mergedAt, c.mergedAt, false);
    assignOrClear(copy.openedAt, c.openedAt, false);
    assignOrClear(copy.updatedAt, c.updatedAt, false);
    assignOrClear(copy.closedAt, c.closedAt, c.clearClosedAt);
    assignOrClear(copy.quoteId, c.quoteId, c.clearQuoteId);
    assignOrClear(copy.quotedAt, c.quotedAt, c.clearQuotedAt);
    assignIfGiven(copy.isPaid, c.isPaid);
    assignOrClear(copy.paymentMethod, c.paymentMethod, c.clearPaymentMethod);
    assignOrClear(copy.paymentMethodKey, c.paymentMethodKey, c.clearPaymentMethod);
    assignOrClear(copy.paymentMethodLabel, c.paymentMethodLabel, c.clearPaymentMethod);
    assignOrClear(copy.paidAt, c.paidAt, c.clearPaidAt);
    assignIfGiven(copy.payments, c.payments);
    assignIfGiven(copy.discountAmount, c.discountAmount);
    assignOrClear(copy.discountLabel, c.discountLabel, c.clearDiscountLabel);
    assignOrClear(copy.discountedAt, c.discountedAt, c.clearDiscountedAt);
    return copy;
}

} // namespace orders
