/*
 * Wraps a store so a test can make chosen commits throw and see which ones went through. Paths are
 * recorded, and the callback run, after the base class reports success, so thrown or refused
 * commits leave the count unchanged.
 */
#include "counting_document_store.h"

namespace printingtest {

int CountingDocumentStore::writesTo(const QString &pathPart) const
{
    int count = 0;
    for (const QString &path : m_writtenPaths)
        count += path.contains(pathPart) ? 1 : 0;
    return count;
}

QCoro::Task<bool> CountingDocumentStore::commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                                           const QList<docdb::Write> &writes)
{
    if (m_failWhen && m_failWhen(writes))
        throw docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("connexion perdue"));
    // The coroutine may resume after the caller's list is gone, so its frame keeps a copy for the
    // lines below.
    const QList<docdb::Write> copy = writes;
    auto commit = ForwardingDocumentStore::commitIfUnchanged(reads, copy);
    const bool committed = co_await commit;
    if (committed) {
        for (const docdb::Write &write : copy)
            m_writtenPaths.append(write.path);
        if (m_committed)
            m_committed(copy);
    }
    co_return committed;
}

} // namespace printingtest
