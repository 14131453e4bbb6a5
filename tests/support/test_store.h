#pragma once

#include "platform/docdb/document_store.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "tests/support/forwarding_document_store.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace testsupport {

// A real SQLite store that can, on demand, hold commits until released, fail
// them, or answer server-and-cache reads with an error code (cache reads pass).
class FlakyStore final : public ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    bool holdCommits = false;
    std::optional<QString> failCommitsWith;
    std::optional<QString> failDefaultReadsWith;
    std::optional<QString> failCacheReadsWith;

    QCoro::Task<docdb::DocumentSnapshot> getDocument(const QString &path, docdb::Source source) override
    {
        checkRead(source);
        co_return co_await m_inner->getDocument(path, source);
    }
    QCoro::Task<docdb::QuerySnapshot> getQuery(const docdb::Query &query, docdb::Source source) override
    {
        checkRead(source);
        co_return co_await m_inner->getQuery(query, source);
    }
    QCoro::Task<void> commit(const QList<docdb::Write> &writes) override
    {
        const QList<docdb::Write> copy = writes;
        while (holdCommits)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        if (failCommitsWith)
            throw docdb::CloudError::store(*failCommitsWith, QStringLiteral("écriture refusée"));
        co_await m_inner->commit(copy);
    }
    using DocumentStore::commit;

private:
    void checkRead(docdb::Source source) const
    {
        const auto &code = source == docdb::Source::Cache ? failCacheReadsWith : failDefaultReadsWith;
        if (code)
            throw docdb::CloudError::store(*code, QStringLiteral("serveur injoignable"));
    }
};

// A real store in a temporary folder, behind the flaky decorator.
struct TestStore {
    QTemporaryDir dir;
    std::shared_ptr<FlakyStore> store = std::make_shared<FlakyStore>(
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite"))));
};

} // namespace testsupport
