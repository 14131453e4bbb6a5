#include "faulty_document_store.h"

#include "core/async/deferred.h"

namespace orderstest {

namespace {

// Reaches the protected transaction steps of another store object.
struct Steps : docdb::DocumentStore {
    static QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> read(docdb::DocumentStore &store,
                                                                        const QString &path)
    {
        return (store.*&Steps::readForTransaction)(path);
    }
    static QCoro::Task<bool> commit(docdb::DocumentStore &store, const QList<docdb::ReadVersion> &reads,
                                    const QList<docdb::Write> &writes)
    {
        return (store.*&Steps::commitIfUnchanged)(reads, writes);
    }
};

QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> afterHook(std::function<QCoro::Task<void>()> hook,
                                                                  std::shared_ptr<docdb::DocumentStore> inner,
                                                                  QString path)
{
    auto before = hook();
    co_await before;
    auto read = Steps::read(*inner, path);
    co_return co_await read;
}

QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>>
waitFor(core::Deferred<std::pair<docdb::DocumentSnapshot, qint64>> answer)
{
    co_return co_await answer;
}

} // namespace

void FaultyDocumentStore::releaseHungReads()
{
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

QCoro::Task<docdb::DocumentSnapshot> FaultyDocumentStore::getDocument(const QString &path, docdb::Source source)
{
    return m_inner->getDocument(path, source);
}

QCoro::Task<docdb::QuerySnapshot> FaultyDocumentStore::getQuery(const docdb::Query &query, docdb::Source source)
{
    return m_inner->getQuery(query, source);
}

QCoro::Task<void> FaultyDocumentStore::commit(const QList<docdb::Write> &writes)
{
    return m_inner->commit(writes);
}

docdb::ListenerRegistration FaultyDocumentStore::listenDocument(const QString &path,
                                                                const docdb::ListenOptions &options,
                                                                docdb::DocumentListener onNext,
                                                                docdb::ErrorListener onError)
{
    return m_inner->listenDocument(path, options, std::move(onNext), std::move(onError));
}

docdb::ListenerRegistration FaultyDocumentStore::listenQuery(const docdb::Query &query,
                                                             const docdb::ListenOptions &options,
                                                             docdb::QueryListener onNext, docdb::ErrorListener onError)
{
    return m_inner->listenQuery(query, options, std::move(onNext), std::move(onError));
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
    if (m_hook && path.contains(m_hookPathPart))
        return afterHook(std::exchange(m_hook, {}), m_inner, path);
    return Steps::read(*m_inner, path);
}

QCoro::Task<bool> FaultyDocumentStore::commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                                         const QList<docdb::Write> &writes)
{
    return Steps::commit(*m_inner, reads, writes);
}

} // namespace orderstest
