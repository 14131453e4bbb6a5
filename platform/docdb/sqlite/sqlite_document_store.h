#pragma once

#include "platform/docdb/document_store.h"
#include "platform/docdb/store_listeners.h"
#include "retry_turn_file.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace docdb {

class SqliteEngine;
// The embedded backend: one SQLite file (WAL, synchronous=FULL, mode 0600)
// that several processes may share. SQLite work runs on one worker thread;
// callers and listeners are served on the thread that created the store.
class SqliteDocumentStore final : public DocumentStore {
public:
    // Opens or creates the file; throws CloudError when it cannot.
    explicit SqliteDocumentStore(const QString &filePath);
    ~SqliteDocumentStore() override;

    QString backendName() const override { return QStringLiteral("sqlite"); }

    QCoro::Task<DocumentSnapshot> getDocument(const QString &path, Source source = Source::Default) override;
    QCoro::Task<QuerySnapshot> getQuery(const Query &query, Source source = Source::Default) override;
    QCoro::Task<AggregateAnswer> aggregateSums(const Query &query, const QList<AggregateSum> &sums) override;
    QCoro::Task<void> commit(const QList<Write> &writes) override;
    using DocumentStore::commit;

    ListenerRegistration listenDocument(const QString &path, const ListenOptions &options, DocumentListener onNext,
                                        ErrorListener onError = {}) override;
    ListenerRegistration listenQuery(const Query &query, const ListenOptions &options, QueryListener onNext,
                                     ErrorListener onError = {}) override;

    // Documents query answers have taken whole since the store opened (reads of the fields a
    // query judges on are not counted).
    qint64 documentsTakenWhole() const;
    // Of those, decoded from their rows, and found in a live listener's answer.
    qint64 documentsDecodedWhole() const;
    qint64 documentsTakenFromListeners() const;
    // Documents the query listeners' answers hold decoded now.
    qint64 documentsHeldByListeners() const;

    // How often other processes' commits are looked for while listeners exist. Besides,
    // a change of the file's write-ahead log (inotify) looks for them at once; the poll
    // stays for systems without it.
    static constexpr int pollIntervalMs = 50;
    static constexpr int followUpIntervalMs = 2;
    static constexpr int followUpCount = 25;

protected:
    QCoro::Task<std::pair<DocumentSnapshot, qint64>> readForTransaction(const QString &path) override;
    QCoro::Task<bool> commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes) override;
    QCoro::Task<void> waitWhileRetryTurnTaken() override;
    QCoro::Task<std::unique_ptr<RetryTurnHold>> takeRetryTurn() override;

private:
    template <typename Fn>
    auto onWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, SqliteEngine &>>;
    void postToWorker(std::function<void(SqliteEngine &)> job);
    void updatePolling();
    void pollTick();
    void watchWriteAheadLog();

    QString m_walPath;
    RetryTurnFile m_retryTurn;
    QThreadPool m_pool;
    std::unique_ptr<SqliteEngine> m_engine;
    StoreListeners m_listeners;
    QTimer m_pollTimer;
    QFileSystemWatcher m_walWatcher;
    // The log is written before its commit is published: after a change of it, polls
    // follow for a while.
    QTimer m_followUpTimer;
    int m_followUps = 0;
    bool m_pollInFlight = false;
    // A change seen while a poll ran: one more poll follows it.
    bool m_pollAgain = false;
};

} // namespace docdb
