#pragma once

#include "features/orders/domain/quote_document.h"
#include "features/orders/domain/quote_draft.h"
#include "features/orders/domain/room_table_state.h"

#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

namespace orders {

// The quotes of one restaurant, as the quote screens and the order flows reach them; the data
// layer keeps the documents and the counter that numbers them. Cloud errors reach the caller
// unchanged.
class QuotesStore {
public:
    virtual ~QuotesStore() = default;

    // Throws QuoteStateError("quote_not_allowed") when the order cannot become a quote.
    virtual QCoro::Task<orders::QuoteDocument> createFromOrder(orders::QuoteDraft draft,
                                                               orders::RoomTableState order) = 0;
    virtual QCoro::Task<orders::QuoteDocument> duplicateQuote(orders::QuoteDocument source) = 0;
    // Changes a stored quote only: a quote deleted meanwhile fails with "not-found".
    virtual QCoro::Task<void> updateStatus(QString quoteId, orders::QuoteStatus status) = 0;
    // Appends the new order to the stored history (not the caller's copy of it); a quote
    // deleted meanwhile fails with "not-found" and nothing is written.
    virtual QCoro::Task<void> markTransformedToOrder(orders::RoomTableState order, orders::QuoteDocument quote) = 0;
    virtual QCoro::Task<void> deleteQuote(QString quoteId) = 0;
    // Newest first (createdAt, else issuedAt).
    virtual state::Stream<QList<orders::QuoteDocument>> watchQuotes() const = 0;
    // The `limit` newest quotes by creation (a quote whose document has no "createdAt" key at
    // all is then left out), newest first.
    virtual state::Stream<QList<orders::QuoteDocument>> watchNewestQuotes(int limit) const = 0;
};

} // namespace orders
