#include "document_store.h"

#include "document_path.h"

#include <QCoroTimer>
#include <QRandomGenerator>

#include <chrono>

namespace docdb {

QCoro::Task<DocumentSnapshot> Transaction::get(const QString &documentPath)
{
    if (!m_writes.isEmpty())
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("Every read of a transaction must come before its writes."));
    paths::documentSegments(documentPath);
    auto [snapshot, revision] = co_await m_store.readForTransaction(documentPath);
    m_reads.append(ReadVersion{documentPath, revision});
    co_return snapshot;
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
    for (int attempt = 1; attempt <= maxTransactionAttempts; ++attempt) {
        Transaction tx(*this);
        co_await body(tx);
        if (co_await commitIfUnchanged(tx.reads(), tx.writes()))
            co_return;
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
