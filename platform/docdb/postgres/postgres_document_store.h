#pragma once

#include "platform/docdb/document_store.h"
#include "platform/docdb/store_listeners.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>

namespace docdb {

class PostgresEngine;
class PgNotificationListener;

struct PostgresStoreOptions {
    // A libpq URL (postgresql://...) or key=value string. Its password never
    // appears in an error text or a log.
    QByteArray connectionString;
    // The schema that holds the documents: a plain lower-case identifier.
    QString schema = QStringLiteral("orvanel");
    // Folder of the local cache and offline queue; empty keeps them in memory
    // (tools and tests only: queued writes would not survive a restart).
    QString cacheFolder;
    // A statement that hears nothing from the server for this long counts the server as
    // unreachable: the store goes offline instead of waiting on a dead network.
    std::chrono::milliseconds responseTimeout{15000};
};

// The shared backend: documents as jsonb in PostgreSQL, for several devices.
// libpq work runs on one worker thread; callers and listeners are served on
// the thread that created the store. A second connection LISTENs for the
// change sequence. While the server is unreachable, reads answer from the
// local cache, plain writes are queued durably and sent in order later, and
// transactions fail with "unavailable". Every commit carries an id the server records
// with its writes: when the answer to a commit is lost, a plain write is sent again (or
// queued) under the same id and applied once, and a transaction asks the server on a new
// connection, then succeeds, fails with "unavailable" when it was not applied, or with
// "unknown" when the server cannot be asked.
class PostgresDocumentStore final : public DocumentStore {
public:
    // Throws CloudError "invalid-argument" for a bad schema name, or when the cache cannot be opened.
    // An unreachable server is not an error: the store starts offline.
    explicit PostgresDocumentStore(PostgresStoreOptions options);
    ~PostgresDocumentStore() override;

    QString backendName() const override { return QStringLiteral("postgresql"); }

    QCoro::Task<DocumentSnapshot> getDocument(const QString &path, Source source = Source::Default) override;
    QCoro::Task<QuerySnapshot> getQuery(const Query &query, Source source = Source::Default) override;
    QCoro::Task<void> commit(const QList<Write> &writes) override;
    using DocumentStore::commit;

    ListenerRegistration listenDocument(const QString &path, const ListenOptions &options, DocumentListener onNext,
                                        ErrorListener onError = {}) override;
    ListenerRegistration listenQuery(const Query &query, const ListenOptions &options, QueryListener onNext,
                                     ErrorListener onError = {}) override;

    // Writes queued while offline and not yet sent.
    QCoro::Task<int> pendingWriteCount();

protected:
    QCoro::Task<std::pair<DocumentSnapshot, qint64>> readForTransaction(const QString &path) override;
    QCoro::Task<bool> commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes) override;

private:
    template <typename Fn>
    auto onWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, PostgresEngine &>>;
    void postToWorker(std::function<void(PostgresEngine &)> job);
    void requestSync();

    QThreadPool m_pool;
    std::unique_ptr<PostgresEngine> m_engine;
    std::unique_ptr<PgNotificationListener> m_listener;
    std::atomic<bool> m_syncRequested{false};
    StoreListeners m_listeners;
};

} // namespace docdb
