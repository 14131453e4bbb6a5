#pragma once

#include "core/time/fake_clock.h"
#include "platform/docdb/document_store.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/stream.h"
#include "tests/support/forwarding_document_store.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace catalogtest {

// A real SQLite store that can, on demand, hold commits until released, fail
// them, or answer server-and-cache reads with an error code (cache reads pass).
class FlakyStore final : public testsupport::ForwardingDocumentStore {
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

// Where the catalog tests' clock starts; milliseconds included, as a device writes them.
inline const QDateTime kCatalogClockStart(QDate(2026, 3, 14), QTime(19, 5, 33, 120));

// The clock as the repositories and controllers take it.
inline std::function<QDateTime()> nowOf(std::shared_ptr<core::FakeClock> clock)
{
    return [clock = std::move(clock)] { return clock->now(); };
}

// A real store in a temporary folder, behind the flaky decorator.
struct TestStore {
    QTemporaryDir dir;
    std::shared_ptr<FlakyStore> store = std::make_shared<FlakyStore>(
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("catalog.sqlite"))));
};

// Keeps every value and error a stream delivers.
template <typename T>
class Recorder {
public:
    explicit Recorder(const state::Stream<T> &stream)
    {
        m_registration = stream.listen([this](const T &value) { values.append(value); },
                                       [this](std::exception_ptr) { ++errors; });
    }
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Runs the event loop until the latest value satisfies the predicate.
    bool waitFor(const std::function<bool(const T &)> &predicate)
    {
        return QTest::qWaitFor([&] { return !values.isEmpty() && predicate(values.last()); }, 20000);
    }
    bool waitForValue()
    {
        return waitFor([](const T &) { return true; });
    }

    QList<T> values;
    int errors = 0;

private:
    docdb::ListenerRegistration m_registration;
};

} // namespace catalogtest
