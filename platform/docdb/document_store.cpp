#include "document_store.h"

#include "document_path.h"
#include "server_reach.h"

#include <QCoroTimer>
#include <QRandomGenerator>

#include <chrono>
#include <exception>
#include <utility>

namespace docdb {

bool reachesServerNow(DocumentStore &store)
{
    auto *reach = dynamic_cast<ServerReach *>(&store);
    if (!reach)
        return true;
    // A listener hears the state of the moment at once.
    bool reached = false;
    reach->listenServerReach([&reached](bool up) { reached = up; }).remove();
    return reached;
}

QCoro::Task<AggregateAnswer> DocumentStore::aggregate(const Query &query, const QStringList &sumFields)
{
    checkSumFields(sumFields);
    // Kept in the coroutine: the caller's query and list may be gone once the answer comes.
    const Query asked = query;
    const QList<AggregateSum> sums = plainSums(sumFields);
    co_return co_await aggregateSums(asked, sums);
}

QCoro::Task<AggregateAnswer> DocumentStore::aggregateSums(const Query &query, const QList<AggregateSum> &sums)
{
    const AggregateSums judge(query.collectionPath, sums);
    const Query asked = query;
    const QuerySnapshot answer = co_await getQuery(asked, Source::Server);
    co_return aggregateOf(answer.docs, judge);
}

QCoro::Task<DocumentSnapshot> Transaction::get(const QString &documentPath)
{
    if (!m_writes.isEmpty())
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("Every read of a transaction must come before its writes."));
    paths::documentSegments(documentPath);
    auto reading = m_store.readForAttempt(documentPath, m_fromServer);
    TransactionRead read = co_await reading;
    m_reads.append(ReadVersion{documentPath, read.revision});
    m_readRemembered = m_readRemembered || read.remembered;
    co_return std::move(read.snapshot);
}

QCoro::Task<TransactionRead> DocumentStore::readForAttempt(const QString &path, bool)
{
    auto reading = readForTransaction(path);
    auto [snapshot, revision] = co_await reading;
    co_return TransactionRead{std::move(snapshot), revision, false};
}

QCoro::Task<void> DocumentStore::set(const QString &path, const Map &data)
{
    const WriteBatch batch = WriteBatch().set(path, data);
    co_await commit(batch.writes());
}

QCoro::Task<void> DocumentStore::merge(const QString &path, const Map &data)
{
    const WriteBatch batch = WriteBatch().merge(path, data);
    co_await commit(batch.writes());
}

QCoro::Task<void> DocumentStore::update(const QString &path, const Map &fields)
{
    const WriteBatch batch = WriteBatch().update(path, fields);
    co_await commit(batch.writes());
}

QCoro::Task<void> DocumentStore::remove(const QString &path)
{
    const WriteBatch batch = WriteBatch().remove(path);
    co_await commit(batch.writes());
}

QCoro::Task<void> DocumentStore::runTransactionAttempts(std::function<QCoro::Task<void>(Transaction &)> body)
{
    auto turnFree = waitWhileRetryTurnTaken();
    co_await turnFree;
    std::unique_ptr<RetryTurnHold> turn; // released on success, abort or a throwing body
    bool fromServer = false;
    bool rereadSpent = false;
    bool staleRerunSpent = false;
    for (int attempt = 1; attempt <= maxTransactionAttempts; ++attempt) {
        Transaction tx(*this, std::exchange(fromServer, false));
        std::exception_ptr failure;
        try {
            co_await body(tx);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The body may have refused a stale remembered copy: once more on the server's
            // documents before its error counts.
            if (!tx.readRemembered() || rereadSpent)
                std::rethrow_exception(failure);
            rereadSpent = true;
            fromServer = true;
            --attempt;
            continue;
        }
        auto committing = commitIfUnchanged(tx.reads(), tx.writes());
        if (co_await committing)
            co_return;
        // Planned from a stale remembered copy: the conflict brought the current documents,
        // so the first such rerun goes at once; a conflict after that is contention.
        if (tx.readRemembered() && !staleRerunSpent) {
            staleRerunSpent = true;
            continue;
        }
        if (attempt < maxTransactionAttempts) {
            if (!turn) {
                auto take = takeRetryTurn();
                turn = co_await take;
            }
            // Jittered exponential back-off spreads out devices that collided.
            const int base = 5 << (attempt - 1);
            const int delayMs = base + int(QRandomGenerator::global()->bounded(base + 1));
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        }
    }
    throw CloudError::store(codes::aborted,
                            QStringLiteral("Transaction failed after %1 attempts: documents kept changing.")
                                .arg(maxTransactionAttempts));
}

} // namespace docdb
