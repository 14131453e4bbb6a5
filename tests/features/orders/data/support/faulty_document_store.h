#pragma once

#include "core/async/deferred.h"
#include "tests/support/forwarding_document_store.h"

#include <QString>

#include <functional>
#include <memory>

namespace orderstest {

// Passes everything to a real store, except that transactions touching chosen
// paths can be made to fail as unreachable or to never answer; counts those reads.
class FaultyDocumentStore final : public testsupport::ForwardingDocumentStore {
public:
    enum class Fault { none, unavailable, hang };

    using ForwardingDocumentStore::ForwardingDocumentStore;

    // Applies to transaction reads whose path contains `pathPart`.
    void setTransactionFault(Fault fault, QString pathPart = {})
    {
        m_fault = fault;
        m_pathPart = std::move(pathPart);
    }
    // Runs once, before the next transaction read of a path containing `pathPart`.
    void runBeforeNextTransactionRead(QString pathPart, std::function<QCoro::Task<void>()> hook)
    {
        m_hookPathPart = std::move(pathPart);
        m_hook = std::move(hook);
    }
    // Runs once, right after the next transaction read of a path containing `pathPart`:
    // a write made there makes that attempt's commit meet a conflict, so the body runs again.
    void runAfterNextTransactionRead(QString pathPart, std::function<QCoro::Task<void>()> hook)
    {
        m_afterPathPart = std::move(pathPart);
        m_afterHook = std::move(hook);
    }
    // The writes of every transaction commit attempted, in order, whether it succeeded or not.
    const QList<QList<docdb::Write>> &attemptedTransactionWrites() const { return m_attemptedWrites; }
    // Fails every read left hanging as unreachable, so that their operations end.
    void releaseHungReads();
    // Transaction reads of paths containing `pathPart`, faulty or not.
    int transactionReads(const QString &pathPart) const;

protected:
    QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> readForTransaction(const QString &path) override;
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                        const QList<docdb::Write> &writes) override;

private:
    Fault m_fault = Fault::none;
    QString m_pathPart;
    QList<QString> m_transactionReads;
    QList<core::Deferred<std::pair<docdb::DocumentSnapshot, qint64>>> m_hung;
    QString m_hookPathPart;
    std::function<QCoro::Task<void>()> m_hook;
    QString m_afterPathPart;
    std::function<QCoro::Task<void>()> m_afterHook;
    QList<QList<docdb::Write>> m_attemptedWrites;
};

} // namespace orderstest
