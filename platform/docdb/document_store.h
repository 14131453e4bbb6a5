#pragma once

#include "aggregate.h"
#include "cloud_error.h"
#include "listener_registration.h"
#include "query.h"
#include "snapshot.h"
#include "transaction.h"
#include "write.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace docdb {

struct ListenOptions {
    bool includeMetadataChanges = false;
    // A query's snapshots carry what entered or changed and what left, `docs` stays empty:
    // the store keeps the answer's paths, not its documents. The first snapshot has every
    // document of the answer among the changed ones. Not with a limit.
    bool changesOnly = false;
};

using DocumentListener = std::function<void(const DocumentSnapshot &)>;
using QueryListener = std::function<void(const QuerySnapshot &)>;
using ErrorListener = std::function<void(const CloudError &)>;

// Holds the retry turn of a transaction; gives it back when destroyed.
class RetryTurnHold {
public:
    virtual ~RetryTurnHold() = default;
};

// A document read for a transaction, with its revision (0: it does not exist).
struct TransactionRead {
    DocumentSnapshot snapshot;
    qint64 revision = 0;
    bool remembered = false; // from what the backend remembered of the server
};

template <typename TaskType>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

// The document database seen by the application. Backends do their I/O off
// the UI thread and resume callers on it; every failure is a CloudError.
// A write completes once it is durable (or, offline, once it is queued durably).
class DocumentStore {
public:
    virtual ~DocumentStore() = default;

    virtual QString backendName() const = 0;

    virtual QCoro::Task<DocumentSnapshot> getDocument(const QString &path, Source source = Source::Default) = 0;
    virtual QCoro::Task<QuerySnapshot> getQuery(const Query &query, Source source = Source::Default) = 0;

    // The count of the query's answer and the sums of `sumFields` over it, from the server.
    QCoro::Task<AggregateAnswer> aggregate(const Query &query, const QStringList &sumFields);
    // The count and the sums asked, each over its part of the answer, in one request.
    // The default reads the answer; backends compute it where the documents are.
    virtual QCoro::Task<AggregateAnswer> aggregateSums(const Query &query, const QList<AggregateSum> &sums);

    // Applies every write or none.
    virtual QCoro::Task<void> commit(const QList<Write> &writes) = 0;

    // The first snapshot comes at once, then one per change; errors go to onError.
    virtual ListenerRegistration listenDocument(const QString &path, const ListenOptions &options,
                                                DocumentListener onNext, ErrorListener onError = {}) = 0;
    virtual ListenerRegistration listenQuery(const Query &query, const ListenOptions &options,
                                             QueryListener onNext, ErrorListener onError = {}) = 0;

    QCoro::Task<void> set(const QString &path, const Map &data);
    QCoro::Task<void> merge(const QString &path, const Map &data);
    QCoro::Task<void> update(const QString &path, const Map &fields);
    QCoro::Task<void> remove(const QString &path);
    QCoro::Task<void> commit(const WriteBatch &batch) { return commit(batch.writes()); }

    // Runs body up to 5 times while the commit meets a conflict, then fails
    // with "aborted". The body must be pure: it may run several times. An
    // error thrown by the body ends the transaction without writing and
    // reaches the caller unchanged. A failure means nothing was written, except
    // "unknown": the commit's answer was lost and the server could not be asked.
    template <typename Body>
    auto runTransaction(Body body) -> QCoro::Task<typename TaskValue<std::invoke_result_t<Body &, Transaction &>>::type>
    {
        using T = typename TaskValue<std::invoke_result_t<Body &, Transaction &>>::type;
        if constexpr (std::is_void_v<T>) {
            co_await runTransactionAttempts([&body](Transaction &tx) -> QCoro::Task<void> { co_await body(tx); });
        } else {
            std::optional<T> result;
            co_await runTransactionAttempts(
                [&body, &result](Transaction &tx) -> QCoro::Task<void> { result.emplace(co_await body(tx)); });
            co_return std::move(*result);
        }
    }

    static constexpr int maxTransactionAttempts = 5;

protected:
    friend class Transaction;

    // Reads a document from the server for a transaction, with its revision.
    virtual QCoro::Task<std::pair<DocumentSnapshot, qint64>> readForTransaction(const QString &path) = 0;
    // A backend that remembers documents as the server last gave them may answer from them
    // unless fromServer: the commit's preconditions still catch a stale copy.
    virtual QCoro::Task<TransactionRead> readForAttempt(const QString &path, bool fromServer);
    // Commits when every read revision is unchanged; false on a conflict.
    virtual QCoro::Task<bool> commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes) = 0;

    // A transaction that lost a conflict takes the retry turn for its remaining
    // attempts, and a new transaction waits while anyone holds it: otherwise the
    // writer that just won starts again at once and starves the loser. Backends
    // with several writers on the same data share the turn between them; both
    // waits are bounded, after which the transaction goes on without the turn.
    // Called before every first attempt, so it must be cheap while the turn is free.
    virtual QCoro::Task<void> waitWhileRetryTurnTaken() { co_return; }
    // Null when the turn could not be had in time.
    virtual QCoro::Task<std::unique_ptr<RetryTurnHold>> takeRetryTurn() { co_return std::unique_ptr<RetryTurnHold>(); }

private:
    QCoro::Task<void> runTransactionAttempts(std::function<QCoro::Task<void>(Transaction &)> body);
};

} // namespace docdb
