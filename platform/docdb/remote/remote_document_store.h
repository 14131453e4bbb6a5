#pragma once

#include "platform/docdb/document_store.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/server_reach.h"
#include "platform/docdb/shared_container_facts.h"
#include "platform/docdb/store_listeners.h"
#include "commit_answer.h"
#include "remembered_documents.h"
#include "serial_turn.h"

#include <QCborMap>
#include <QObject>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <memory>
#include <variant>

namespace docdb::remote {

class RemoteEngine;
class RemoteLink;

struct RemoteStoreOptions {
    // Shared with the accounts: one WebSocket per device.
    std::shared_ptr<RemoteLink> link;
    // Names the cache file: a device moved to another server never sends its queue there.
    QUrl serverUrl;
    // Folder of the local cache and offline queue; empty keeps them in memory
    // (tools and tests only: queued writes would not survive a restart).
    QString cacheFolder;
    // How long a transaction whose commit answer was lost waits for each new connection.
    std::chrono::milliseconds reconnectWait{std::chrono::seconds(20)};
};

// The backend of several devices: documents kept by orvanel_server, reached over the
// device's link. The local cache (SQLite I/O, listener evaluation) runs on one worker
// thread; callers and listeners are served on the thread that created the store. While
// the server is unreachable, reads answer from the cache, plain writes are queued durably
// and sent in order later under their commit ids, and transactions fail with
// "unavailable". A transaction is its reads (with revisions), then one commit with
// preconditions; when its answer is lost, the commit is sent again under the same id on
// the next connections, and the transaction fails with "unknown" when no answer comes.
class RemoteDocumentStore final : public DocumentStore, public ServerReach {
public:
    // Throws CloudError "unavailable" when the cache cannot be opened. An unreachable
    // server is not an error: the store starts offline.
    explicit RemoteDocumentStore(RemoteStoreOptions options);
    ~RemoteDocumentStore() override;

    QString backendName() const override { return QStringLiteral("remote"); }

    QCoro::Task<DocumentSnapshot> getDocument(const QString &path, Source source = Source::Default) override;
    QCoro::Task<QuerySnapshot> getQuery(const Query &query, Source source = Source::Default) override;
    // Asked of the server ("aggregate"): what the cache holds of a collection may be a part of
    // it, so there is no answer offline ("unavailable").
    QCoro::Task<AggregateAnswer> aggregateSums(const Query &query, const QList<AggregateSum> &sums) override;
    QCoro::Task<void> commit(const QList<Write> &writes) override;
    using DocumentStore::commit;

    ListenerRegistration listenDocument(const QString &path, const ListenOptions &options, DocumentListener onNext,
                                        ErrorListener onError = {}) override;
    ListenerRegistration listenQuery(const Query &query, const ListenOptions &options, QueryListener onNext,
                                     ErrorListener onError = {}) override;

    // Follows the link: reached once a connection is ready, not reached when it breaks.
    ListenerRegistration listenServerReach(std::function<void(bool)> onChange) override;

    // Writes queued while offline and not yet sent.
    QCoro::Task<int> pendingWriteCount();

protected:
    QCoro::Task<std::pair<DocumentSnapshot, qint64>> readForTransaction(const QString &path) override;
    QCoro::Task<TransactionRead> readForAttempt(const QString &path, bool fromServer) override;
    QCoro::Task<bool> commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes) override;

private:
    // A listener as the server knows it.
    struct Followed {
        QString path;
        std::optional<QueryMatcher> matcher;
        bool changesOnly = false; // its snapshots carry what changed, not the whole answer
        qint64 seq = -1;          // last change sequence seen for it; -1: none yet
        bool registered = false;  // the engine evaluates it
        bool listening = false;   // the server holds it on the current connection
        bool asking = false;      // a listen request is on its way
        // The next listen asks for everything again: documents the last complete answer
        // left out could not all be read again, and a listen since its sequence never
        // names them.
        bool reconcile = false;
    };

    // The server's documents: remembered for transactions, and written to the local cache
    // in order after the caller goes on.
    void fromServer(const QList<wire::WireDocument> &documents, std::optional<qint64> seq);
    QCoro::Task<wire::WireDocument> readFromServer(const QString &path);
    // Plain writes of this device not yet answered or still queued: their paths are not
    // planned from remembered documents.
    void markUnsettled(const QString &commitId, const QList<Write> &writes);
    void markSettled(const QString &commitId);

    template <typename Fn>
    auto onWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, RemoteEngine &>>;
    void postToWorker(std::function<void(RemoteEngine &)> job);
    // Cache work the caller need not wait for: handed to the worker on the next pass of the
    // event loop, or before any other worker job, whichever comes first (so always in order).
    void postToWorkerSoon(std::function<void(RemoteEngine &)> job);
    void sendDeferred();

    void follow(quint64 id, Followed followed);
    void unfollow(quint64 id);
    QCoro::Task<void> listenOnServer(quint64 id);
    // Whether every path was read (the link may break before the last).
    QCoro::Task<bool> readAgain(QStringList paths);
    void onConnected();
    void onDisconnected();
    void onPush(const QCborMap &frame);
    QCoro::Task<void> flushQueue();
    // Sends one commit; the answer map, or the error the link or server gave.
    QCoro::Task<std::variant<CommitAnswer, CloudError>> sendCommit(QByteArray arguments);
    QCoro::Task<bool> waitForConnection();
    bool online() const;

    RemoteStoreOptions m_options;
    std::shared_ptr<RemoteLink> m_link;
    QThreadPool m_pool;
    std::unique_ptr<RemoteEngine> m_engine;
    StoreListeners m_listeners;
    QList<std::function<void(RemoteEngine &)>> m_deferred;
    bool m_deferredScheduled = false;
    QHash<quint64, Followed> m_followed;
    SerialTurn m_writeTurn;
    RememberedDocuments m_remembered;
    // A session's lines, unchanged by most changes, are not written out again for each commit.
    wire::RecentFieldBytes m_recentFields;
    // Large values of the writes found valid, with the deepest level each passed at.
    SharedContainerFacts<int> m_checkedValues;
    // Arrays of documents set whole known to hold no sentinel and no NaN.
    SharedContainerFacts<bool> m_plainArrays;
    QHash<QString, QStringList> m_unsettledBatches; // commit id -> paths
    QHash<QString, int> m_unsettledPaths;
    // The durable queue left by an earlier run has been read: until then, nothing is
    // planned from remembered documents, and every plain write asks the worker whether
    // writes are queued before it.
    bool m_queueKnown = false;
    QSet<QString> m_queuedIds; // commit ids in the durable queue, once it is known
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace docdb::remote
