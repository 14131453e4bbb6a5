#pragma once

#include "platform/docdb/cache/local_cache.h"
#include "pg_connection.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/listener_event.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/snapshot.h"
#include "platform/docdb/transaction.h"

#include <QDeadlineTimer>
#include <QHash>

#include <functional>
#include <memory>
#include <variant>

namespace docdb {

// The worker side of PostgresDocumentStore: the server connection, the local
// cache with its queue of offline writes, and the listeners to re-evaluate.
// Used by one thread at a time.
class PostgresEngine {
public:
    using Emit = std::function<void(ListenerEvent)>;

    PostgresEngine(QByteArray connectionString, QString schema, const QString &cacheFile, Emit emitter);
    // Before the first job: how long a statement may meet a silent server (see PgConnection).
    void setResponseTimeout(std::chrono::milliseconds timeout) { m_pg.setResponseTimeout(timeout); }

    DocumentSnapshot getDocument(const QString &path, Source source);
    QuerySnapshot getQuery(const QueryMatcher &matcher, Source source);
    std::pair<DocumentSnapshot, qint64> readForTransaction(const QString &path);
    bool commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes);
    // Sent at once when the server answers, otherwise queued in the cache.
    void commit(const QList<Write> &writes);

    void addDocumentListener(quint64 id, const QString &path);
    void addQueryListener(quint64 id, const QueryMatcher &matcher);
    void removeListener(quint64 id);

    // The doorbell rang or the listening connection came back or went away:
    // reconnects, sends queued writes and reads what changed since the last sequence seen.
    void sync();

    QByteArray channel() const;
    bool isOnline() const { return m_online; }
    int pendingBatches() const { return m_pendingBatches; }

private:
    using Overlay = QHash<QString, std::optional<Map>>;
    struct ServerRow {
        qint64 revision = 0;
        std::optional<Map> data;
    };

    // How a piece of server work ended: done, not sent (offline), or cut off while it ran,
    // so that what it did on the server is unknown.
    enum class Attempt { Done, Offline, Lost };

    bool ensureOnline(bool force);
    void goOffline();
    void ensureSchema();
    template <typename Fn>
    Attempt tryOnline(Fn fn);
    template <typename Fn>
    bool whileOnline(Fn fn);
    // Runs fn against the server for a read; false when the read should answer from the cache.
    template <typename Fn>
    bool fromServer(Source source, Fn fn);

    QHash<QString, ServerRow> lockRows(const QStringList &paths);
    std::optional<ServerRow> fetchRow(const QString &path);
    void refreshCollection(const QueryMatcher &matcher);
    // Every commit carries an id, recorded with its writes in the same server transaction.
    // A commit whose id the server already holds is not applied again: the overlay is then
    // what the server holds now. nullopt on a conflict.
    std::optional<Overlay> commitOnServer(const QList<ReadVersion> &reads, const QList<Write> &writes,
                                          const QString &commitId, bool showPending);
    Overlay commitPlain(const QList<Write> &writes, const QString &commitId, bool showPending);
    Overlay currentRows(const QStringList &paths);
    // After a transaction's answer was lost: asks the server, on a new connection, whether it
    // applied the commit; nullopt when it cannot be asked.
    std::optional<bool> wasApplied(const QString &commitId);
    void queueOffline(const QList<Write> &writes, const QString &commitId);
    void flushQueue();
    void catchUp();
    void refreshFollowed();
    void storeFromServer(const QString &path, const std::optional<Map> &data);
    bool isRelevant(const QString &path);
    void loadPending();

    void notify(const QSet<QString> &paths, const Overlay *overlay, bool pending);
    void notifyAll();
    void evaluateListener(quint64 id, const Overlay *overlay, bool pending);
    DocumentSnapshot evaluateDocument(const QString &path, const Overlay *overlay);
    QuerySnapshot evaluateQuery(const QueryMatcher &matcher, const Overlay *overlay);

    PgConnection m_pg;
    QString m_schema;
    LocalCache m_cache;
    Emit m_emit;
    bool m_online = false;
    bool m_schemaReady = false;
    int m_backoffMs = 0;
    QDeadlineTimer m_nextAttempt;
    qint64 m_lastSeq = 0;
    // Whether m_lastSeq is a position read from the server (it may be 0), not just "none yet".
    bool m_sequenceKnown = false;
    int m_pendingBatches = 0;
    QHash<QString, int> m_pendingPaths;
    QHash<quint64, QString> m_documentListeners;
    QHash<quint64, std::shared_ptr<QueryMatcher>> m_queryListeners;
};

} // namespace docdb
