#pragma once

#include "features/orders/domain/quote_document.h"
#include "features/orders/domain/quote_draft.h"
#include "features/orders/domain/room_table_state.h"

#include <QDateTime>
#include <QString>

namespace orders {

// What one numbering transaction fixes before it runs: the new quote's id and the moment.
struct NewQuoteIdentity {
    QString id{};
    QString number{};
    QDateTime now{};
};

// A new quote from an order session: the session's snapshot no longer open nor paid.
orders::QuoteDocument quoteFromOrder(const orders::QuoteDraft &draft, const orders::RoomTableState &order,
                                     const NewQuoteIdentity &identity);
// A fresh copy of a quote: issued, valid 30 days, no order history.
orders::QuoteDocument duplicateOfQuote(const orders::QuoteDocument &source, const NewQuoteIdentity &identity);

inline constexpr int duplicateValidityDays = 30;

} // namespace orders
