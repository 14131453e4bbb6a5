#pragma once

#include "tests/support/forwarding_document_store.h"

#include <functional>
#include <utility>

namespace orderstest {

// Passes everything to a real store, except that the next commits of transactions
// are answered as conflicts without writing, so that their bodies run again.
class ConflictingDocumentStore final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    void failNextCommits(int count) { m_conflictsLeft = count; }
    // Runs when the next forced conflict is answered, as a write from another device would.
    void onNextConflict(std::function<QCoro::Task<void>()> hook) { m_hook = std::move(hook); }
    int attempts() const { return m_attempts; }

protected:
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                        const QList<docdb::Write> &writes) override
    {
        ++m_attempts;
        if (m_conflictsLeft > 0) {
            --m_conflictsLeft;
            return answerConflict(std::exchange(m_hook, {}));
        }
        return ForwardingDocumentStore::commitIfUnchanged(reads, writes);
    }

private:
    static QCoro::Task<bool> answerConflict(std::function<QCoro::Task<void>()> hook)
    {
        if (hook) {
            auto run = hook();
            co_await run;
        }
        co_return false;
    }

    std::function<QCoro::Task<void>()> m_hook;
    int m_conflictsLeft = 0;
    int m_attempts = 0;
};

} // namespace orderstest
