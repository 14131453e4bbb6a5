#pragma once

#include "features/orders/domain/quote_document.h"
#include "features/orders/domain/quote_draft.h"
#include "features/orders/domain/room_table_state.h"

#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace customers {

struct NewQuoteIdentity;

// The quotes of one restaurant and the counter that numbers them. A quote takes its number
// in the same transaction that writes it, so two devices never share a number. Cloud errors
// reach the caller unchanged.
class QuotesRepository {
public:
    QuotesRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                     std::shared_ptr<const core::Clock> clock, std::shared_ptr<core::TimerFactory> timers);

    QString quotesPath() const;
    QString quotePath(const QString &quoteId) const;
    QString counterPath() const;

    // Throws QuoteStateError("quote_not_allowed") when the order cannot become a quote.
    QCoro::Task<orders::QuoteDocument> createFromOrder(orders::QuoteDraft draft, orders::RoomTableState order);
    QCoro::Task<orders::QuoteDocument> duplicateQuote(orders::QuoteDocument source);
    // Changes a stored quote only: a quote deleted meanwhile fails with "not-found".
    QCoro::Task<void> updateStatus(QString quoteId, orders::QuoteStatus status);
    // Appends the new order to the stored history (not the caller's copy of it); a quote
    // deleted meanwhile fails with "not-found" and nothing is written.
    QCoro::Task<void> markTransformedToOrder(orders::RoomTableState order, orders::QuoteDocument quote);
    QCoro::Task<void> deleteQuote(QString quoteId);
    // Newest first (createdAt, else issuedAt).
    state::Stream<QList<orders::QuoteDocument>> watchQuotes() const;
    // The `limit` newest quotes by creation (a quote whose document has no "createdAt" key at
    // all is then left out), newest first.
    state::Stream<QList<orders::QuoteDocument>> watchNewestQuotes(int limit) const;

    static QList<orders::QuoteDocument> sortNewestFirst(QList<orders::QuoteDocument> quotes);

    static constexpr std::chrono::seconds transactionTimeout{30};

private:
    using QuoteBuilder = std::function<orders::QuoteDocument(const NewQuoteIdentity &)>;
    QCoro::Task<orders::QuoteDocument> createNumbered(QString clientCode, QuoteBuilder build);

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    std::shared_ptr<const core::Clock> m_clock;
    std::shared_ptr<core::TimerFactory> m_timers;
};

} // namespace customers
