/*
 * Stores a restaurant's quotes and numbers them from one counter document. Creating from an order
 * and duplicating differ only in the builder they pass to createNumbered, which reads the counter,
 * builds the quote and writes both in one transaction under a time limit. Recording the move to an
 * order also runs in a transaction, since it extends a stored list, while status changes and
 * deletions are single writes. Both streams go through quotesOf, so they share one order. The
 * coroutines copy what they need before suspending and do not rely on the repository afterwards.
 */
#include "quotes_repository.h"

#include "features/orders/data/quote_state_error.h"
#include "features/orders/domain/quote_building.h"
#include "features/orders/domain/quote_numbering.h"
#include "features/orders/domain/quote_rules.h"
#include "features/orders/domain/room_table_state_labels.h"

#include "core/format/iso_date_time.h"
#include "core/time/timeout_error.h"
#include "core/time/with_timeout.h"
#include "platform/docdb/document_path.h"
#include "core/session/document_watch.h"

#include <algorithm>

namespace orders {

using orders::QuoteDocument;

namespace {

const QString kStatus = QStringLiteral("status");
const QString kUpdatedAt = QStringLiteral("updatedAt");
const QString kUpdatedAtServer = QStringLiteral("updatedAtServer");

// The stored document: the model's keys and those only the store reads.
docdb::Map storedQuote(const QuoteDocument &quote, const QString &restaurantId)
{
    docdb::Map map = quote.toMap();
    // These inserts come after toMap, so they replace a model key of the same name.
    map.insert(QStringLiteral("restaurantId"), restaurantId);
    map.insert(QStringLiteral("quoteId"), quote.id);
    map.insert(QStringLiteral("createdAtServer"), docdb::Value::serverTimestamp());
    map.insert(kUpdatedAtServer, docdb::Value::serverTimestamp());
    return map;
}

QList<QuoteDocument> quotesOf(const docdb::QuerySnapshot &snapshot)
{
    QList<QuoteDocument> quotes;
    quotes.reserve(snapshot.docs.size());
    for (const auto &doc : snapshot.docs)
        quotes.append(QuoteDocument::fromMap(doc.id(), doc.data));
    return QuotesRepository::sortNewestFirst(std::move(quotes));
}

// The transaction's time limit as the store's own error, so that callers meet one kind.
template <typename T>
QCoro::Task<T> limitedInTime(QCoro::Task<T> task, std::shared_ptr<core::TimerFactory> timers)
{
    // The limit ends the wait, not necessarily the transaction, which transactHolding lets run on.
    // A deadlineExceeded error therefore does not prove that no quote was stored.
    auto limited = core::withTimeout(std::move(task), QuotesRepository::transactionTimeout, *timers);
    try {
        co_return co_await limited;
    } catch (const core::TimeoutError &error) {
        throw docdb::CloudError::store(docdb::codes::deadlineExceeded, QString::fromUtf8(error.what()));
    }
}

// The store lives until a transaction that outlived its time limit ends.
template <typename Body>
QCoro::Task<QuoteDocument> transactHolding(std::shared_ptr<docdb::DocumentStore> store, Body body)
{
    // store is a by-value parameter, so this coroutine's frame owns a share of it until the
    // transaction ends.
    auto running = store->runTransaction(std::move(body));
    co_return co_await running;
}

} // namespace

QuotesRepository::QuotesRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                                   std::shared_ptr<const core::Clock> clock,
                                   std::shared_ptr<core::TimerFactory> timers)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId)), m_clock(std::move(clock)),
      m_timers(std::move(timers))
{
}

QString QuotesRepository::quotesPath() const
{
    using docdb::paths::child;
    return child(child(QStringLiteral("restaurants"), m_restaurantId), QStringLiteral("quotes"));
}

QString QuotesRepository::quotePath(const QString &quoteId) const
{
    return docdb::paths::child(quotesPath(), quoteId);
}

QString QuotesRepository::counterPath() const
{
    using docdb::paths::child;
    return child(child(child(QStringLiteral("restaurants"), m_restaurantId), QStringLiteral("counters")),
                 QStringLiteral("quotes"));
}

QCoro::Task<QuoteDocument> QuotesRepository::createFromOrder(orders::QuoteDraft draft, orders::RoomTableState order)
{
    // Checked before an id or a number is taken, so a refused order leaves no gap in the sequence.
    if (!orders::orderCanBecomeQuote(order))
        throw QuoteStateError(quoteNotAllowed);
    // Must be taken before the draft is moved into the builder below.
    const QString clientCode = orders::quoteClientCode(draft.customer);
    auto creating = createNumbered(clientCode, [draft = std::move(draft), order = std::move(order)](
                                                   const NewQuoteIdentity &identity) {
        return quoteFromOrder(draft, order, identity);
    });
    co_return co_await creating;
}

QCoro::Task<QuoteDocument> QuotesRepository::duplicateQuote(QuoteDocument source)
{
    const QString clientCode = orders::quoteClientCode(source.customer);
    // The source is moved in, so the client code has to be read first. The copy gets a fresh id,
    // number and moment like any new quote.
    auto creating = createNumbered(clientCode, [source = std::move(source)](const NewQuoteIdentity &identity) {
        return duplicateOfQuote(source, identity);
    });
    co_return co_await creating;
}

// The builder can be called once per run of the transaction, so it must give the same result for
// the same identity and have no side effects.
QCoro::Task<QuoteDocument> QuotesRepository::createNumbered(QString clientCode, QuoteBuilder build)
{
    // The id and the moment stay the same when the body runs again after a conflict.
    const QString id = docdb::paths::autoId();
    const QDateTime now = m_clock->now();
    const QString path = quotePath(id);
    const QString counter = counterPath();
    const QString restaurantId = m_restaurantId;
    auto store = m_store;
    // Captures local copies only and no member, so the body does not hold a pointer to the
    // repository.
    auto body = [=](docdb::Transaction &tx) -> QCoro::Task<QuoteDocument> {
        auto reading = tx.get(counter);
        // Read again in each run: after a conflict the number can differ from the first attempt's,
        // though id and moment do not.
        const docdb::DocumentSnapshot snapshot = co_await reading;
        // A restaurant without a counter document passes an empty map and leaves the starting
        // number to nextQuoteSequence.
        const qint64 next = nextQuoteSequence(snapshot.exists ? snapshot.data : docdb::Map{});
        QuoteDocument quote = build({.id = id, .number = quoteNumber(clientCode, now, next), .now = now});
        tx.set(path, storedQuote(quote, restaurantId));
        // Raised in the transaction that stores the quote, so two quotes cannot commit with the
        // same sequence. If next is 7, this quote uses 7 and the counter is left at 8.
        tx.merge(counter, docdb::Map{{QStringLiteral("next"), next + 1},
                                     {kUpdatedAt, core::toLocalIsoText(now)},
                                     {kUpdatedAtServer, docdb::Value::serverTimestamp()}});
        co_return quote;
    };
    auto running = limitedInTime(transactHolding(store, std::move(body)), m_timers);
    co_return co_await running;
}

QCoro::Task<void> QuotesRepository::updateStatus(QString quoteId, orders::QuoteStatus status)
{
    auto store = m_store;
    const QString id = quoteId.trimmed();
    // A blank id is ignored without an error, here and in the two methods below, so the caller
    // cannot tell it from a finished write.
    if (id.isEmpty())
        co_return;
    auto writing = store->update(quotePath(id), docdb::Map{{kStatus, orders::storageValue(status)},
                                                           {kUpdatedAt, core::toLocalIsoText(m_clock->now())},
                                                           {kUpdatedAtServer, docdb::Value::serverTimestamp()}});
    co_await writing;
}

QCoro::Task<void> QuotesRepository::markTransformedToOrder(orders::RoomTableState order, QuoteDocument quote)
{
    auto store = m_store;
    const QString id = quote.id.trimmed();
    if (id.isEmpty())
        co_return;
    const QDateTime now = m_clock->now();
    // Built once outside the body, so a repeated run appends the same entry with the same moment.
    const orders::QuoteOrderHistoryEntry entry{.orderId = order.id,
                                               .orderLabel = orders::kitchenLabel(order),
                                               .sessionKind = order.sessionKind,
                                               .createdAt = now};
    const QString path = quotePath(id);
    // The history is read and written in one transaction, so an entry added by another device in
    // between is not overwritten by an older list.
    auto body = [=](docdb::Transaction &tx) -> QCoro::Task<void> {
        auto reading = tx.get(path);
        const docdb::DocumentSnapshot snapshot = co_await reading;
        // Thrown before the merge, so that merge cannot create a bare document for a quote that
        // was deleted.
        if (!snapshot.exists)
            throw docdb::CloudError::refusal(docdb::codes::notFound, QStringLiteral("Devis introuvable."));
        docdb::Array history;
        // The array is rebuilt whole, old entries first and the new one last: two stored entries
        // become three.
        for (const auto &stored : QuoteDocument::fromMap(id, snapshot.data).orderHistory)
            history.append(stored.toMap());
        history.append(entry.toMap());
        tx.merge(path, docdb::Map{{kStatus, orders::storageValue(orders::QuoteStatus::transformedToOrder)},
                                  {QStringLiteral("orderHistory"), history},
                                  {kUpdatedAt, core::toLocalIsoText(now)},
                                  {kUpdatedAtServer, docdb::Value::serverTimestamp()}});
    };
    auto running = store->runTransaction(body);
    co_await running;
}

// Leaves the counter alone, so the number of a deleted quote is not given out again.
QCoro::Task<void> QuotesRepository::deleteQuote(QString quoteId)
{
    auto store = m_store;
    const QString id = quoteId.trimmed();
    if (id.isEmpty())
        co_return;
    auto removing = store->remove(quotePath(id));
    co_await removing;
}

QList<QuoteDocument> QuotesRepository::sortNewestFirst(QList<QuoteDocument> quotes)
{
    // A quote without createdAt is placed by its issue date. The sort is stable, so quotes of the
    // same moment keep the order in which they came.
    std::stable_sort(quotes.begin(), quotes.end(), [](const QuoteDocument &a, const QuoteDocument &b) {
        return a.createdAt.value_or(a.issuedAt) > b.createdAt.value_or(b.issuedAt);
    });
    return quotes;
}

state::Stream<QList<QuoteDocument>> QuotesRepository::watchQuotes() const
{
    return core::watchQuery(m_store, docdb::Query{quotesPath()}, &quotesOf);
}

state::Stream<QList<QuoteDocument>> QuotesRepository::watchNewestQuotes(int limit) const
{
    // The limit applies in the query, by createdAt alone; quotesOf then sorts just the quotes that
    // were returned.
    return core::watchQuery(
        m_store, docdb::Query{quotesPath()}.orderedBy(QStringLiteral("createdAt"), true).limitedTo(limit), &quotesOf);
}

} // namespace orders
