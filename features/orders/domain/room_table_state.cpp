/*
 * Turns an order session into the map kept in the document store and back, and builds changed
 * copies of it. Writing resolves values on the way out: numbers fall back to one another, delivery
 * ids are normalised and sorted, and computed figures such as paidTotal and remainingTotal are
 * stored beside their sources. Reading never looks at those two figures and applies fallbacks of
 * its own, so a session read back can differ from the one written. In both directions the plain
 * overload converts the lines and hands them to the overload that does the rest.
 */
#include "room_table_state.h"

#include "core/format/copy_fields.h"
#include "features/orders/domain/stored_fields.h"

#include <map>

namespace orders {

using core::copying::assignIfGiven;
using core::copying::assignOrClear;

namespace {

// Trimmed, empty entries and repeats dropped, first occurrence kept.
QStringList readDeliveryLineIds(const docdb::Map &map)
{
    QStringList ids;
    for (const QString &entry : stored::texts(map, QStringLiteral("deliveryLineIds"))) {
        const QString id = entry.trimmed();
        // The trimmed form is what gets compared, so "a1" and " a1 " count as one id. The linear
        // search keeps the document's order, which a set would lose.
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// An entry is judged by its sanitized figures but kept as it was read. Dropped entries are gone
// from the session, so the next toMap() no longer writes them.
QList<RoomPaymentEntry> readPayments(const docdb::Map &map)
{
    QList<RoomPaymentEntry> payments;
    for (const auto &m : stored::mapEntries(map, QStringLiteral("payments"))) {
        auto entry = RoomPaymentEntry::fromMap(m);
        // Either figure is enough: amount 0 with tip 2 stays, amount 0 with tip 0 goes.
        if (entry.sanitizedAmount() != 0.0 || entry.sanitizedTip() != 0.0)
            payments.append(entry);
    }
    return payments;
}

// Each key once, in any order; fastest in ascending order: each key then goes at the end of
// the map without a search.
class AscendingMapBuilder {
public:
    // The hint affects only speed, as a key out of order still lands in its right place. A
    // repeated key is ignored and its first value stays, because emplace_hint does not overwrite.
    void add(const QString &key, docdb::Value value) { m_entries.emplace_hint(m_entries.end(), key, std::move(value)); }
    // Gives the entries away, so a builder is good for one map and must not be relied on
    // afterwards.
    docdb::Map take() { return docdb::Map(std::move(m_entries)); }

private:
    // QString orders by code unit, capitals before small letters: "discountLabel" comes before
    // "discountedAt" and "quoteId" before "quotedAt". A new key in toMap() needs its place by that
    // rule to keep the cheap insertion.
    std::map<QString, docdb::Value> m_entries;
};

// Blank text becomes an absent value, so callers can test the optional alone before using a
// fallback.
std::optional<QString> nonEmptyTrimmed(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// Array positions follow the list, so the order of the lines survives storage. Being static, it
// lets a caller convert once and pass the result to the second toMap().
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
    const QList<docdb::Map> entries = stored::mapEntries(map, QStringLiteral("lines"));
    QList<RoomOrderLine> lines;
    lines.reserve(entries.size());
    for (const auto &m : entries)
        lines.append(RoomOrderLine::fromMap(m));
    return lines;
}

docdb::Map RoomTableState::toMap() const
{
    return toMap(linesToArray(lines));
}

// The given array is written unchecked, while the delivery status is worked out from the lines
// member. Pass an array made from these same lines, or the stored status will describe other lines
// than the stored ones.
docdb::Map RoomTableState::toMap(const docdb::Array &lineArray) const
{
    docdb::Array paymentArray;
    paymentArray.reserve(payments.size());
    for (const auto &payment : payments)
        paymentArray.append(payment.toMap());
    QStringList deliveryIds = normalizedDeliveryLineIds().values();
    // A QSet has no fixed order; sorting makes equal sets of ids give equal arrays.
    deliveryIds.sort();

    docdb::Array articleDiscountArray;
    for (const auto &part : articleDiscounts)
        articleDiscountArray.append(part.toMap());

    // Keys in ascending order.
    AscendingMapBuilder map;
    map.add(QStringLiteral("articleDiscounts"), std::move(articleDiscountArray));
    map.add(QStringLiteral("closedAt"), stored::dateValue(closedAt));
    // The resolved number is stored, not the raw field: continuous 0 with daily 7 is written as 7,
    // and a later fromMap() then has 7 as its continuousNumber.
    map.add(QStringLiteral("continuousNumber"), trackingNumber());
    map.add(QStringLiteral("covers"), covers);
    map.add(QStringLiteral("customerName"), stored::textValue(customerName));
    map.add(QStringLiteral("customerPhone"), stored::textValue(customerPhone));
    // Daily 0 with display 4 is stored as 4. The scope below falls back likewise, to the service
    // key when it is empty.
    map.add(QStringLiteral("dailyNumber"), dailyNumber >= 1 ? dailyNumber : displayNumber);
    map.add(QStringLiteral("dailyNumberScope"), dailyNumberScope.isEmpty() ? serviceKey : dailyNumberScope);
    map.add(QStringLiteral("deliveredAt"), stored::dateValue(deliveredAt));
    map.add(QStringLiteral("deliveredByDeviceId"), stored::textValue(deliveredByDeviceId));
    map.add(QStringLiteral("deliveryAt"), stored::dateValue(deliveryAt));
    map.add(QStringLiteral("deliveryLineIds"), stored::textArray(deliveryIds));
    map.add(QStringLiteral("deliveryStatus"), storageValue(deliveryStatus()));
    // The effective discount goes out under the same key that fromMap() reads into discountAmount,
    // so after a round trip the field holds the effective figure, not necessarily the one entered.
    map.add(QStringLiteral("discountAmount"), effectiveDiscountAmount());
    map.add(QStringLiteral("discountLabel"), stored::textValue(discountLabel));
    map.add(QStringLiteral("discountedAt"), stored::dateValue(discountedAt));
    map.add(QStringLiteral("displayNumber"), displayNumber);
    map.add(QStringLiteral("isClosed"), isClosed);
    map.add(QStringLiteral("isOpen"), isOpen);
    map.add(QStringLiteral("isPaid"), isPaid);
    map.add(QStringLiteral("label"), label);
    map.add(QStringLiteral("lines"), lineArray);
    map.add(QStringLiteral("mergedAt"), stored::dateValue(mergedAt));
    map.add(QStringLiteral("mergedIntoTableId"), stored::textValue(mergedIntoTableId));
    map.add(QStringLiteral("openedAt"), stored::dateValue(openedAt));
    map.add(QStringLiteral("openedByDeviceId"), stored::textValue(openedByDeviceId));
    // Without a value the key is left out of the map altogether, unlike paymentMethod below, whose
    // key is added even when no method is set.
    if (openedOnDeviceId)
        map.add(QStringLiteral("openedOnDeviceId"), *openedOnDeviceId);
    map.add(QStringLiteral("orderType"), orderType());
    map.add(QStringLiteral("paidAt"), stored::dateValue(paidAt));
    map.add(QStringLiteral("paidTotal"), paidTotal());
    map.add(QStringLiteral("paymentMethod"),
            paymentMethod ? docdb::Value(storageValue(*paymentMethod)) : docdb::Value());
    // Key and label are written resolved, so they can hold text even where the session's own
    // fields are empty.
    map.add(QStringLiteral("paymentMethodKey"), stored::textValue(resolvedPaymentMethodKey()));
    map.add(QStringLiteral("paymentMethodLabel"), stored::textValue(resolvedPaymentMethodLabel()));
    map.add(QStringLiteral("payments"), std::move(paymentArray));
    map.add(QStringLiteral("quoteId"), stored::textValue(quoteId));
    map.add(QStringLiteral("quotedAt"), stored::dateValue(quotedAt));
    map.add(QStringLiteral("remainingTotal"), remainingTotal());
    map.add(QStringLiteral("reviewedDuplicatePairKeys"), stored::textArray(reviewedDuplicatePairKeys));
    map.add(QStringLiteral("revision"), revision);
    map.add(QStringLiteral("serviceKey"), serviceKey);
    // The kind is stored twice, here and as orderType. Reading prefers orderType, so the two must
    // keep agreeing.
    map.add(QStringLiteral("sessionKind"), storageValue(sessionKind));
    map.add(QStringLiteral("settlementStatus"), storageValue(settlementStatus()));
    map.add(QStringLiteral("suiteClaimedAt"), stored::dateValue(suiteClaimedAt));
    map.add(QStringLiteral("tableNote"), stored::textValue(tableNote));
    map.add(QStringLiteral("tipTotal"), tipTotal());
    map.add(QStringLiteral("updatedAt"), stored::dateValue(updatedAt));
    return map.take();
}

RoomTableState RoomTableState::fromMap(const QString &id, const docdb::Map &map)
{
    return fromMap(id, map, linesFromMap(map));
}

// Takes the lines as given and does not compare them with the map's "lines" entry; the caller must
// pass the ones that belong to this document.
RoomTableState RoomTableState::fromMap(const QString &id, const docdb::Map &map, QList<RoomOrderLine> lines)
{
    RoomTableState s;
    s.id = id;
    // A document without a label shows its id instead.
    s.label = stored::text(map, QStringLiteral("label"), id);
    s.displayNumber = stored::integer(map, QStringLiteral("displayNumber"), 0);
    // displayNumber has to be read before this line, as it stands in for both missing numbers: a
    // document holding only displayNumber 12 yields 12 for all three.
    s.continuousNumber = stored::integer(map, QStringLiteral("continuousNumber"), s.displayNumber);
    s.dailyNumber = stored::integer(map, QStringLiteral("dailyNumber"), s.displayNumber);
    auto kindText = stored::optionalText(map, QStringLiteral("orderType"));
    // sessionKind is consulted only when orderType gives no text.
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
    s.openedOnDeviceId = stored::optionalText(map, QStringLiteral("openedOnDeviceId"));
    s.updatedAt = stored::date(map, QStringLiteral("updatedAt"));
    s.closedAt = stored::date(map, QStringLiteral("closedAt"));
    s.quoteId = stored::optionalText(map, QStringLiteral("quoteId"));
    s.quotedAt = stored::date(map, QStringLiteral("quotedAt"));
    s.isPaid = stored::isTrue(map, QStringLiteral("isPaid"));
    s.paymentMethod = roomPaymentMethodFromStorageValue(map.value(QStringLiteral("paymentMethod")));
    // A stored key or label wins. Only a missing or blank one is derived from the method, each on
    // its own, so a custom label survives beside a known method. Without a method both stay
    // absent. The method must therefore be read first.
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
    for (const auto &m : stored::mapEntries(map, QStringLiteral("articleDiscounts")))
        s.articleDiscounts.append(ArticleDiscount::fromMap(m));
    return s;
}

// An absent value in the changes means "leave as it is", which is why emptying an optional field
// needs its own clear flag. Nothing is updated implicitly: revision and updatedAt change only when
// the caller gives them.
RoomTableState RoomTableState::copyWith(const Changes &c) const
{
    // Starting from a full copy carries over the fields that Changes cannot name, openedOnDeviceId
    // among them.
    RoomTableState copy = *this;
    assignIfGiven(copy.label, c.label);
    assignIfGiven(copy.displayNumber, c.displayNumber);
    assignIfGiven(copy.continuousNumber, c.continuousNumber);
    assignIfGiven(copy.dailyNumber, c.dailyNumber);
    assignIfGiven(copy.serviceKey, c.serviceKey);
    assignIfGiven(copy.dailyNumberScope, c.dailyNumberScope);
    assignIfGiven(copy.covers, c.covers);
    // Lists are replaced whole, never appended to; to add a line or a payment, pass the complete
    // new list.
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
    // Changes has no clear flag for this field, so a copy can replace it but not empty it. The
    // same goes for the merge fields, openedAt and updatedAt below.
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
    // One flag empties all three, so no key or label outlives a cleared method. Values are
    // assigned separately, though: a new method given alone leaves the previous key and label in
    // place, so give all three together.
    assignOrClear(copy.paymentMethod, c.paymentMethod, c.clearPaymentMethod);
    assignOrClear(copy.paymentMethodKey, c.paymentMethodKey, c.clearPaymentMethod);
    assignOrClear(copy.paymentMethodLabel, c.paymentMethodLabel, c.clearPaymentMethod);
    assignOrClear(copy.paidAt, c.paidAt, c.clearPaidAt);
    assignIfGiven(copy.payments, c.payments);
    assignIfGiven(copy.discountAmount, c.discountAmount);
    assignOrClear(copy.discountLabel, c.discountLabel, c.clearDiscountLabel);
    assignOrClear(copy.discountedAt, c.discountedAt, c.clearDiscountedAt);
    assignIfGiven(copy.articleDiscounts, c.articleDiscounts);
    return copy;
}

} // namespace orders
