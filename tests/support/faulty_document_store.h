#pragma once

#include "core/async/deferred.h"
#include "tests/support/forwarding_document_store.h"

#include <QCoroTimer>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace testsupport {

// A real store behind faults a test turns on: commits held until released, failed or refused
// (all of them or those writing a path), reads failing with a code (all of them, or a path's,
// server-and-cache and cache-only apart, or only the next few times), transaction commits answered
// as conflicts or failing as unreachable; it counts document reads, document listens, transaction
// commit attempts, the reads under a path, the most document reads running at once and the
// transaction writes that went through; transaction reads of chosen paths can fail as unreachable,
// never answer or run a hook first or after.
class FaultyDocumentStore final : public ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    // Every commit.
    bool holdCommits = false;
    std::optional<QString> failCommitsWith;
    // Every server-and-cache read, every cache-only read.
    std::optional<QString> failDefaultReadsWith;
    std::optional<QString> failCacheReadsWith;
    // By path: path -> code.
    QHash<QString, QString> writeFailures;
    QHash<QString, QString> serverFailures;
    QHash<QString, QString> cacheFailures;

    int reads = 0;
    int listens = 0;
    // Commits that went through, counted as their callers resume.
    int commitsEnded = 0;

    // The next `times` reads of `path` (a document, or a query's collection) from `source` fail
    // with `error`.
    void failReads(const QString &path, docdb::Source source, const docdb::CloudError &error, int times = 1)
    {
        m_countedReadFaults[{path, int(source)}].append(CountedFault{error, times});
    }
    // The next `times` commits touching `path` fail with `error`.
    void failWrites(const QString &path, const docdb::CloudError &error, int times = 1)
    {
        m_countedWriteFaults[path].append(CountedFault{error, times});
    }
    int readsUnder(const QString &pathPrefix) const
    {
        return int(std::count_if(m_readPaths.begin(), m_readPaths.end(),
                                 [&pathPrefix](const QString &path) { return path.startsWith(pathPrefix); }));
    }
    int maxConcurrentReads() const { return m_maxReadsInFlight; }

    // The next `count` transaction commits are answered as conflicts without writing, so that
    // their bodies run again.
    void failNextCommits(int count) { m_conflictsLeft = count; }
    // Runs when the next forced conflict is answered, as a write from another device would.
    void onNextConflict(std::function<QCoro::Task<void>()> hook) { m_conflictHook = std::move(hook); }
    int attempts() const { return m_attempts; }

    enum class Fault { none, unavailable, hang };
    // Applies to transaction reads whose path contains `pathPart`.
    void setTransactionFault(Fault fault, QString pathPart = {})
    {
        m_transactionFault = fault;
        m_faultPathPart = std::move(pathPart);
    }
    // Runs once, before the next transaction read of a path containing `pathPart`.
    void runBeforeNextTransactionRead(QString pathPart, std::function<QCoro::Task<void>()> hook)
    {
        m_beforePathPart = std::move(pathPart);
        m_beforeHook = std::move(hook);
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
    void releaseHungReads()
    {
        const auto hung = std::exchange(m_hung, {});
        for (auto answer : hung)
            answer.setError(std::make_exception_ptr(unreachable()));
    }
    // Transaction reads of paths containing `pathPart`, faulty or not.
    int transactionReads(const QString &pathPart) const
    {
        return int(std::count_if(m_transactionReads.begin(), m_transactionReads.end(),
                                 [&pathPart](const QString &path) { return path.contains(pathPart); }));
    }
    // While set, each transaction commit for which it answers true fails as unreachable.
    void failCommitsWhen(std::function<bool(const QList<docdb::Write> &)> predicate)
    {
        m_failCommitsWhen = std::move(predicate);
    }
    // Called with the writes of each transaction commit that went through.
    void onCommitted(std::function<void(const QList<docdb::Write> &)> callback) { m_onCommitted = std::move(callback); }
    // Transaction commits that went through, one per write whose path contains `pathPart`.
    int writesTo(const QString &pathPart) const
    {
        return int(std::count_if(m_writtenPaths.begin(), m_writtenPaths.end(),
                                 [&pathPart](const QString &path) { return path.contains(pathPart); }));
    }
    void resetWriteCounts() { m_writtenPaths.clear(); }

    QCoro::Task<docdb::DocumentSnapshot> getDocument(const QString &path, docdb::Source source) override
    {
        ++reads;
        recordRead(path, source);
        checkRead(source, path);
        m_maxReadsInFlight = std::max(m_maxReadsInFlight, ++m_readsInFlight);
        try {
            auto snapshot = co_await m_inner->getDocument(path, source);
            --m_readsInFlight;
            co_return snapshot;
        } catch (...) {
            --m_readsInFlight;
            throw;
        }
    }
    QCoro::Task<docdb::QuerySnapshot> getQuery(const docdb::Query &query, docdb::Source source) override
    {
        recordRead(query.collectionPath, source);
        checkRead(source, {});
        co_return co_await m_inner->getQuery(query, source);
    }
    // A count or sum is asked of the server: it fails as a server read does.
    QCoro::Task<docdb::AggregateAnswer> aggregateSums(const docdb::Query &query, const QList<docdb::AggregateSum> &sums) override
    {
        recordRead(query.collectionPath, docdb::Source::Server);
        checkRead(docdb::Source::Server, {});
        co_return co_await m_inner->aggregateSums(query, sums);
    }
    QCoro::Task<void> commit(const QList<docdb::Write> &writes) override
    {
        const QList<docdb::Write> copy = writes;
        while (holdCommits)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        if (failCommitsWith)
            throw docdb::CloudError::store(*failCommitsWith, QStringLiteral("écriture refusée"));
        for (const auto &write : copy)
            if (writeFailures.contains(write.path))
                throw docdb::CloudError::store(writeFailures.value(write.path),
                                               QStringLiteral("Missing or\ninsufficient permissions."));
        for (const auto &write : copy)
            if (auto fault = takeFault(m_countedWriteFaults, write.path))
                throw *fault;
        co_await m_inner->commit(copy);
        ++commitsEnded;
    }
    using DocumentStore::commit;
    docdb::ListenerRegistration listenDocument(const QString &path, const docdb::ListenOptions &options,
                                               docdb::DocumentListener onNext, docdb::ErrorListener onError) override
    {
        ++listens;
        return m_inner->listenDocument(path, options, std::move(onNext), std::move(onError));
    }

protected:
    using TransactionRead = std::pair<docdb::DocumentSnapshot, qint64>;

    QCoro::Task<TransactionRead> readForTransaction(const QString &path) override
    {
        m_transactionReads.append(path);
        const bool hit = m_transactionFault != Fault::none && path.contains(m_faultPathPart);
        if (hit && m_transactionFault == Fault::unavailable)
            throw unreachable();
        if (hit && m_transactionFault == Fault::hang) {
            m_hung.append(core::Deferred<TransactionRead>());
            return waitFor(m_hung.last());
        }
        if (m_beforeHook && path.contains(m_beforePathPart))
            return hookThenRead(std::exchange(m_beforeHook, {}), m_inner, path);
        if (m_afterHook && path.contains(m_afterPathPart))
            return readThenHook(std::exchange(m_afterHook, {}), m_inner, path);
        return ForwardingDocumentStore::readForTransaction(path);
    }
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                        const QList<docdb::Write> &writes) override
    {
        const QList<docdb::ReadVersion> readsCopy = reads;
        const QList<docdb::Write> copy = writes;
        ++m_attempts;
        m_attemptedWrites.append(copy);
        if (m_conflictsLeft > 0) {
            --m_conflictsLeft;
            co_return co_await answerConflict(std::exchange(m_conflictHook, {}));
        }
        if (m_failCommitsWhen && m_failCommitsWhen(copy))
            throw docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("connexion perdue"));
        auto commit = ForwardingDocumentStore::commitIfUnchanged(readsCopy, copy);
        const bool committed = co_await commit;
        if (committed) {
            for (const docdb::Write &write : copy)
                m_writtenPaths.append(write.path);
            if (m_onCommitted)
                m_onCommitted(copy);
        }
        co_return committed;
    }

private:
    static docdb::CloudError unreachable()
    {
        return docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("Service injoignable."));
    }
    static QCoro::Task<TransactionRead> hookThenRead(std::function<QCoro::Task<void>()> hook,
                                                     std::shared_ptr<docdb::DocumentStore> inner, QString path)
    {
        auto before = hook();
        co_await before;
        auto read = detail::TransactionSteps::read(*inner, path);
        co_return co_await read;
    }
    static QCoro::Task<TransactionRead> readThenHook(std::function<QCoro::Task<void>()> hook,
                                                     std::shared_ptr<docdb::DocumentStore> inner, QString path)
    {
        auto read = detail::TransactionSteps::read(*inner, path);
        auto result = co_await read;
        auto after = hook();
        co_await after;
        co_return result;
    }
    static QCoro::Task<TransactionRead> waitFor(core::Deferred<TransactionRead> answer) { co_return co_await answer; }

    struct CountedFault {
        docdb::CloudError error;
        int remaining;
    };
    template <typename Key>
    static std::optional<docdb::CloudError> takeFault(QHash<Key, QList<CountedFault>> &faults, const Key &key)
    {
        auto found = faults.find(key);
        if (found == faults.end() || found->isEmpty())
            return std::nullopt;
        CountedFault &fault = found->first();
        const docdb::CloudError error = fault.error;
        if (--fault.remaining <= 0)
            found->removeFirst();
        return error;
    }

    void recordRead(const QString &path, docdb::Source source)
    {
        m_readPaths.append(path);
        if (auto fault = takeFault(m_countedReadFaults, QPair<QString, int>(path, int(source))))
            throw *fault;
    }
    void checkRead(docdb::Source source, const QString &path) const
    {
        const bool cache = source == docdb::Source::Cache;
        const auto &code = cache ? failCacheReadsWith : failDefaultReadsWith;
        if (code)
            throw docdb::CloudError::store(*code, QStringLiteral("serveur injoignable"));
        const auto &byPath = cache ? cacheFailures : serverFailures;
        if (!path.isEmpty() && byPath.contains(path))
            throw docdb::CloudError::store(byPath.value(path), QStringLiteral("refused"));
    }
    static QCoro::Task<bool> answerConflict(std::function<QCoro::Task<void>()> hook)
    {
        if (hook) {
            auto run = hook();
            co_await run;
        }
        co_return false;
    }

    std::function<QCoro::Task<void>()> m_conflictHook;
    int m_conflictsLeft = 0;
    int m_attempts = 0;
    QHash<QPair<QString, int>, QList<CountedFault>> m_countedReadFaults;
    QHash<QString, QList<CountedFault>> m_countedWriteFaults;
    QStringList m_readPaths;
    int m_readsInFlight = 0;
    int m_maxReadsInFlight = 0;
    std::function<bool(const QList<docdb::Write> &)> m_failCommitsWhen;
    std::function<void(const QList<docdb::Write> &)> m_onCommitted;
    QStringList m_writtenPaths;
    Fault m_transactionFault = Fault::none;
    QString m_faultPathPart;
    QStringList m_transactionReads;
    QList<core::Deferred<TransactionRead>> m_hung;
    QString m_beforePathPart;
    std::function<QCoro::Task<void>()> m_beforeHook;
    QString m_afterPathPart;
    std::function<QCoro::Task<void>()> m_afterHook;
    QList<QList<docdb::Write>> m_attemptedWrites;
};

} // namespace testsupport
