#pragma once

#include "tests/support/forwarding_document_store.h"

#include <QString>

#include <functional>

namespace printingtest {

// A real store that counts the transaction commits writing a path containing a part,
// and can fail every transaction commit on demand (a lost connection).
class CountingDocumentStore final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    int writesTo(const QString &pathPart) const;
    void resetCounts() { m_writtenPaths.clear(); }
    // While set, each transaction commit for which it answers true fails as unreachable.
    void failCommitsWhen(std::function<bool(const QList<docdb::Write> &)> predicate) { m_failWhen = std::move(predicate); }
    // Called with the writes of each commit that went through.
    void onCommitted(std::function<void(const QList<docdb::Write> &)> callback) { m_committed = std::move(callback); }

protected:
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                        const QList<docdb::Write> &writes) override;

private:
    QStringList m_writtenPaths;
    std::function<bool(const QList<docdb::Write> &)> m_failWhen;
    std::function<void(const QList<docdb::Write> &)> m_committed;
};

} // namespace printingtest
