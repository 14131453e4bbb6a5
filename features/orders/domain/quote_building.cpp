/*
 * Builds the quotes that start a new numbering: one taken from an order session, the other copied
 * from an existing quote. Both take id, number and moment from the same NewQuoteIdentity, so the
 * dates and the nested table snapshot agree with the quote itself.
 */
#include "quote_building.h"

#include <algorithm>

namespace orders {

using orders::QuoteDocument;

orders::QuoteDocument quoteFromOrder(const orders::QuoteDraft &draft, const orders::RoomTableState &order,
                                     const NewQuoteIdentity &identity)
{
    // The snapshot carries the new quote's id, while sourceTableId below keeps the order's own. It
    // is marked neither open nor closed and its payments are emptied, so the settlement stays with
    // the order.
    const orders::RoomTableState snapshot = order.copyWith({.isOpen = false,
                                                            .isClosed = false,
                                                            .quoteId = identity.id,
                                                            .quotedAt = identity.now,
                                                            .clearPaymentMethod = true,
                                                            .clearPaidAt = true,
                                                            .payments = QList<orders::RoomPaymentEntry>{}});
    QuoteDocument quote;
    quote.id = identity.id;
    quote.quoteNumber = identity.number;
    quote.status = orders::QuoteStatus::issued;
    quote.sourceTableId = order.id;
    quote.sourceTable = snapshot;
    quote.customer = draft.customer;
    quote.issuedAt = identity.now;
    quote.validUntil = draft.validUntil;
    quote.totalTtc = order.payableTotal();
    quote.eventLabel = draft.eventLabel.trimmed();
    quote.eventDate = draft.eventDate;
    // A negative deposit is stored as 0: -20 gives 0, 150.5 stays.
    quote.depositAmount = std::max(0.0, draft.depositAmount);
    quote.conditions = draft.conditions.trimmed();
    quote.createdAt = identity.now;
    quote.updatedAt = identity.now;
    return quote;
}

orders::QuoteDocument duplicateOfQuote(const orders::QuoteDocument &source, const NewQuoteIdentity &identity)
{
    // Customer, total, deposit and event fields carry over unchanged. sourceQuoteId names the
    // direct source, so a copy of a copy points to the first copy.
    return source.copyWith({.createdAt = identity.now,
                            .id = identity.id,
                            .issuedAt = identity.now,
                            .quoteNumber = identity.number,
                            .sourceQuoteId = source.id,
                            .sourceTable = source.sourceTable.copyWith({.quoteId = identity.id, .quotedAt = identity.now}),
                            .updatedAt = identity.now,
                            .validUntil = identity.now.addDays(duplicateValidityDays)});
}

} // namespace orders
