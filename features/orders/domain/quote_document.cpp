/*
 * Converts quotes, their customer block and their order history to and from the document
 * database's maps. Reading is lenient for texts, dates and statuses, which fall back to defaults,
 * while amounts and the history list go through stored readers that can throw. The quote's id is
 * not among the written keys, so fromMap receives it separately. The copy operation at the end
 * serves duplication and resets the quote's progress.
 */
#include "quote_document.h"

#include "core/format/iso_date_time.h"
#include "features/orders/domain/stored_fields.h"

namespace orders {

namespace {

// Stands in for a required date that is missing or unreadable. Being fixed, unlike the current
// time, it gives the same result on each read of the same document.
QDateTime epoch()
{
    return QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
}

// The text form of the value parsed as ISO-8601; absent, null or unparsable: nothing.
std::optional<QDateTime> parsedDate(const docdb::Map &map, const QString &key)
{
    const auto *value = stored::find(map, key);
    if (!value)
        return std::nullopt;
    // Goes through the value's text form, so the caller gets nothing for a bad date and picks its
    // own fallback: the epoch, a computed date or an unset field.
    return core::parseIsoDateTime(value->toText());
}

docdb::Value isoValue(const QDateTime &date)
{
    return core::toLocalIsoText(date);
}

} // namespace

// These texts are the stored format, so changing one makes existing documents read back as issued.
// A new enumerator needs a case here and a place in the list of quoteStatusFromStorageValue.
QString storageValue(QuoteStatus value)
{
    switch (value) {
    case QuoteStatus::issued:
        return QStringLiteral("issued");
    case QuoteStatus::accepted:
        return QStringLiteral("accepted");
    case QuoteStatus::refused:
        return QStringLiteral("refused");
    case QuoteStatus::expired:
        return QStringLiteral("expired");
    case QuoteStatus::transformedToOrder:
        return QStringLiteral("transformed_to_order");
    }
    // Reached only by a value outside the enumerators; the empty text then matches no status and
    // reads back as issued.
    return {};
}

QuoteStatus quoteStatusFromStorageValue(const std::optional<QString> &text)
{
    if (!text)
        return QuoteStatus::issued;
    // "cancelled" is accepted on reading but has no status of its own: it becomes refused, and the
    // next toMap writes "refused".
    if (*text == QLatin1String("cancelled"))
        return QuoteStatus::refused;
    // Compares with the texts of storageValue, so both directions share one table. The match is
    // exact, with no trimming or case folding: "Accepted" falls through to issued.
    for (QuoteStatus status : {QuoteStatus::issued, QuoteStatus::accepted, QuoteStatus::refused, QuoteStatus::expired,
                               QuoteStatus::transformedToOrder}) {
        if (storageValue(status) == *text)
            return status;
    }
    return QuoteStatus::issued;
}

docdb::Map QuoteCustomerInfo::toMap() const
{
    return docdb::Map{{QStringLiteral("customerId"), customerId}, {QStringLiteral("name"), name},
                      {QStringLiteral("phone"), phone},           {QStringLiteral("email"), email},
                      {QStringLiteral("address"), address},       {QStringLiteral("taxId"), taxId},
                      {QStringLiteral("vatNumber"), vatNumber}};
}

QuoteCustomerInfo QuoteCustomerInfo::fromMap(const std::optional<docdb::Value> &value)
{
    if (!value || !value->isMap())
        return {};
    const docdb::Map map = value->toMap();
    return QuoteCustomerInfo{.customerId = stored::text(map, QStringLiteral("customerId")),
                             .name = stored::text(map, QStringLiteral("name")),
                             .phone = stored::text(map, QStringLiteral("phone")),
                             .email = stored::text(map, QStringLiteral("email")),
                             .address = stored::text(map, QStringLiteral("address")),
                             .taxId = stored::text(map, QStringLiteral("taxId")),
                             .vatNumber = stored::text(map, QStringLiteral("vatNumber"))};
}

docdb::Map QuoteOrderHistoryEntry::toMap() const
{
    return docdb::Map{{QStringLiteral("orderId"), orderId},
                      {QStringLiteral("orderLabel"), orderLabel},
                      {QStringLiteral("sessionKind"), storageValue(sessionKind)},
                      {QStringLiteral("createdAt"), isoValue(createdAt)}};
}

QuoteOrderHistoryEntry QuoteOrderHistoryEntry::fromMap(const docdb::Map &map)
{
    // Only "takeaway", with surrounding blanks ignored, selects takeaway; a missing or different
    // text reads as room.
    const bool takeaway = stored::text(map, QStringLiteral("sessionKind")).trimmed() == QLatin1String("takeaway");
    return QuoteOrderHistoryEntry{.orderId = stored::text(map, QStringLiteral("orderId")),
                                  .orderLabel = stored::text(map, QStringLiteral("orderLabel")),
                                  .sessionKind = takeaway ? OrderSessionKind::takeaway : OrderSessionKind::room,
                                  .createdAt = parsedDate(map, QStringLiteral("createdAt")).value_or(epoch())};
}

docdb::Map QuoteDocument::toMap() const
{
    docdb::Array history;
    for (const QuoteOrderHistoryEntry &entry : orderHistory)
        history.append(entry.toMap());
    docdb::Map map;
    map.insert(QStringLiteral("quoteNumber"), quoteNumber);
    map.insert(QStringLiteral("status"), storageValue(status));
    map.insert(QStringLiteral("sourceTableId"), sourceTableId);
    map.insert(QStringLiteral("sourceTable"), sourceTable.toMap());
    map.insert(QStringLiteral("customer"), customer.toMap());
    map.insert(QStringLiteral("issuedAt"), isoValue(issuedAt));
    map.insert(QStringLiteral("validUntil"), isoValue(validUntil));
    map.insert(QStringLiteral("totalTtc"), totalTtc);
    map.insert(QStringLiteral("eventLabel"), eventLabel);
    map.insert(QStringLiteral("eventDate"), stored::dateValue(eventDate));
    map.insert(QStringLiteral("depositAmount"), depositAmount);
    map.insert(QStringLiteral("conditions"), conditions);
    map.insert(QStringLiteral("sourceQuoteId"), sourceQuoteId);
    map.insert(QStringLiteral("orderHistory"), history);
    map.insert(QStringLiteral("createdAt"), stored::dateValue(createdAt));
    map.insert(QStringLiteral("updatedAt"), stored::dateValue(updatedAt));
    return map;
}

QuoteDocument QuoteDocument::fromMap(const QString &id, const docdb::Map &map)
{
    QuoteDocument q;
    q.id = id;
    q.quoteNumber = stored::text(map, QStringLiteral("quoteNumber"));
    q.status = quoteStatusFromStorageValue(stored::optionalText(map, QStringLiteral("status")));
    q.sourceTableId = stored::text(map, QStringLiteral("sourceTableId"));
    const auto *source = stored::find(map, QStringLiteral("sourceTable"));
    // sourceTableId must be read before this line, as it becomes the id of the rebuilt table
    // state. A source that is absent or not a map is replaced by an empty map, so the state is
    // still built through RoomTableState::fromMap.
    q.sourceTable = RoomTableState::fromMap(q.sourceTableId, source && source->isMap() ? source->toMap() : docdb::Map{});
    const auto *customer = stored::find(map, QStringLiteral("customer"));
    // Turns the pointer, null when the key is absent, into the optional that
    // QuoteCustomerInfo::fromMap expects; that method also handles a value that is not a map.
    q.customer = QuoteCustomerInfo::fromMap(customer ? std::optional<docdb::Value>(*customer) : std::nullopt);
    q.issuedAt = parsedDate(map, QStringLiteral("issuedAt")).value_or(epoch());
    // Depends on issuedAt being set just above. With an unreadable validUntil, a quote issued on 1
    // March is valid until 31 March; with both dates unreadable the result is thirty days after
    // the epoch.
    q.validUntil = parsedDate(map, QStringLiteral("validUntil")).value_or(q.issuedAt.addDays(30));
    q.totalTtc = stored::number(map, QStringLiteral("totalTtc"), 0.0);
    q.eventLabel = stored::text(map, QStringLiteral("eventLabel"));
    q.eventDate = parsedDate(map, QStringLiteral("eventDate"));
    q.depositAmount = stored::number(map, QStringLiteral("depositAmount"), 0.0);
    q.conditions = stored::text(map, QStringLiteral("conditions"));
    q.sourceQuoteId = stored::text(map, QStringLiteral("sourceQuoteId"));
    for (const docdb::Map &entry : stored::mapEntries(map, QStringLiteral("orderHistory")))
        q.orderHistory.append(QuoteOrderHistoryEntry::fromMap(entry));
    q.createdAt = parsedDate(map, QStringLiteral("createdAt"));
    q.updatedAt = parsedDate(map, QStringLiteral("updatedAt"));
    return q;
}

QString QuoteDocument::title() const
{
    return quoteNumber.trimmed().isEmpty() ? QStringLiteral("Devis") : quoteNumber;
}

QuoteDocument QuoteDocument::copyWith(const Changes &changes) const
{
    QuoteDocument copy = *this;
    // createdAt and updatedAt are optional in the document too, so the whole optional is chosen
    // here where the other fields use value_or. An unset change keeps the current value, which
    // means copyWith cannot clear either date.
    copy.createdAt = changes.createdAt ? changes.createdAt : createdAt;
    copy.id = changes.id.value_or(id);
    copy.issuedAt = changes.issuedAt.value_or(issuedAt);
    copy.quoteNumber = changes.quoteNumber.value_or(quoteNumber);
    copy.sourceQuoteId = changes.sourceQuoteId.value_or(sourceQuoteId);
    copy.sourceTable = changes.sourceTable.value_or(sourceTable);
    copy.updatedAt = changes.updatedAt ? changes.updatedAt : updatedAt;
    copy.validUntil = changes.validUntil.value_or(validUntil);
    // Applied whatever the changes hold: copyWith({}) on an accepted quote returns an issued one
    // without history. It therefore does not suit an ordinary edit that must keep the status.
    copy.status = QuoteStatus::issued;
    copy.orderHistory.clear();
    return copy;
}

} // namespace orders
