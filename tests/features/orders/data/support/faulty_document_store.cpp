/*
 * Injects failures and one-off hooks into transaction reads and hands the rest to the wrapped
 * store. A read is noted first, then checked against the configured fault, then against the two
 * hooks, and otherwise goes straight to the inner store. Hung reads wait on entries in m_hung
 * until releaseHungReads ends them with an error.
 */
#include "faulty_document_store.h"

#include "core/async/deferred.h"

namespace orderstest {

namespace {

// The hook, store and path are taken by value because the coroutine can outlive the call that
// started it. The hook must also stay alive while the task it returned is running.
QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> afterHook(std::function<QCoro::Task<void>()> hook,
                                                                  std::shared_ptr<docdb::DocumentStore> inner,
                                                                  QString path)
{
    auto before = hook();
    co_await before;
    auto read = testsupport::detail::TransactionSteps::read(*inner, path);
    co_return co_await read;
}

QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> readThenHook(std::function<QCoro::Task<void>()> hook,
                                                                   std::shared_ptr<docdb::DocumentStore> inner,
                                                                   QString path)
{
    auto read = testsupport::detail::TransactionSteps::read(*inner, path);
    // The read is complete before the hook starts, so the snapshot and its version predate
    // whatever the hook writes.
    auto result = co_await read;
    auto after = hook();
    co_await after;
    co_return result;
}

QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>>
waitFor(core::Deferred<std::pair<docdb::DocumentSnapshot, qint64>> answer)
{
    co_return co_await answer;
}

} // namespace

void FaultyDocumentStore::releaseHungReads()
{
    // The list is emptied before the errors are set, so an operation resumed by its error can hang
    // a new read without changing the list being walked.
    const auto hung = std::exchange(m_hung, {});
    for (auto answer : hung)
        answer.setError(std::make_exception_ptr(
            docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("Service injoignable."))));
}

int FaultyDocumentStore::transactionReads(const QString &pathPart) const
{
    int count = 0;
    for (const QString &path : m_transactionReads)
        count += path.contains(pathPart) ? 1 : 0;
    return count;
}

QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> FaultyDocumentStore::readForTransaction(const QString &path)
{
    m_transactionReads.append(path);
    const bool hit = m_fault != Fault::none && path.contains(m_pathPart);
    if (hit && m_fault == Fault::unavailable)
        throw docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("Service injoignable."));
    if (hit && m_fault == Fault::hang) {
        m_hung.append(core::Deferred<std::pair<docdb::DocumentSnapshot, qint64>>());
        return waitFor(m_hung.last());
    }
    // Emptying the hook before it runs keeps it from firing again if it reads a matching path
    // itself. A read that matches both hooks runs only this one and leaves the other for a later
    // read.
    if (m_hook && path.contains(m_hookPathPart))
        return afterHook(std::exchange(m_hook, {}), m_inner, path);
    if (m_afterHook && path.contains(m_afterPathPart))
        return readThenHook(std::exchange(m_afterHook, {}), m_inner, path);
    return testsupport::detail::TransactionSteps::read(*m_inner, path);
}

QCoro::Task<bool> FaultyDocumentStore::commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                                         const QList<docdb::Write> &writes)
{
    m_attemptedWrites.append(writes);
    return testsupport::detail::TransactionSteps::commit(*m_inner, reads, writes);
}

} // namespace orderstest
