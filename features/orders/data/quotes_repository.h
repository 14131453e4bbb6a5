/*
 * Implements QuotesStore on top of a document store for a single restaurant id. Writes are
 * coroutines, while the two watch calls hand out streams of quote lists. The clock and the timer
 * factory come in through the constructor, so the class does not choose its own source of time.
 */
#pragma once

#include "features/orders/application/quotes_store.h"

#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace orders {

// A forward declaration is enough because QuoteBuilder only takes the type by reference.
struct NewQuoteIdentity;

// The quotes of one restaurant and the counter that numbers them. A quote takes its number
// in the same transaction that writes it, so two devices never share a number.
class QuotesRepository final : public QuotesStore {
public:
    QuotesRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                     std::shared_ptr<const core::Clock> clock, std::shared_ptr<core::TimerFactory> timers);

    QString quotesPath() const;
    QString quotePath(const QString &quoteId) const;
    QString counterPath() const;

    // Parameters of the coroutines are taken by value: a reference could dangle once the coroutine
    // suspends and the caller's statement ends.
    QCoro::Task<orders::QuoteDocument> createFromOrder(orders::QuoteDraft draft, orders::RoomTableState order) override;
    QCoro::Task<orders::QuoteDocument> duplicateQuote(orders::QuoteDocument source) override;
    QCoro::Task<void> updateStatus(QString quoteId, orders::QuoteStatus status) override;
    QCoro::Task<void> markTransformedToOrder(orders::RoomTableState order, orders::QuoteDocument quote) override;
    QCoro::Task<void> deleteQuote(QString quoteId) override;
    state::Stream<QList<orders::QuoteDocument>> watchQuotes() const override;
    state::Stream<QList<orders::QuoteDocument>> watchNewestQuotes(int limit) const override;

    // Works on its own copy of the list, so the order of the caller's list does not change.
    static QList<orders::QuoteDocument> sortNewestFirst(QList<orders::QuoteDocument> quotes);

    static constexpr std::chrono::seconds transactionTimeout{30};

private:
    using QuoteBuilder = std::function<orders::QuoteDocument(const NewQuoteIdentity &)>;
    // The quote's content comes from a callback because it depends on an identity that the caller
    // does not have yet.
    QCoro::Task<orders::QuoteDocument> createNumbered(QString clientCode, QuoteBuilder build);

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    std::shared_ptr<const core::Clock> m_clock;
    std::shared_ptr<core::TimerFactory> m_timers;
};

} // namespace orders
