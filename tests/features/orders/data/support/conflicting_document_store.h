#pragma once

#include "tests/support/forwarding_document_store.h"

namespace orderstest {

// Passes everything to a real store, except that the next commits of transactions
// are answered as conflicts without writing, so that their bodies run again.
class ConflictingDocumentStore final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    void failNextCommits(int count) { m_conflictsLeft = count; }
    int attempts() const { return m_attempts; }

protected:
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                        const QList<docdb::Write> &writes) override
    {
        ++m_attempts;
        if (m_conflictsLeft > 0) {
            --m_conflictsLeft;
            return answerConflict();
        }
        return ForwardingDocumentStore::commitIfUnchanged(reads, writes);
    }

private:
    static QCoro::Task<bool> answerConflict() { co_return false; }

    int m_conflictsLeft = 0;
    int m_attempts = 0;
};

} // namespace orderstest
