#pragma once

#include <atomic>

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/listener_event.h"
#include "platform/docdb/aggregate.h"
#include "platform/docdb/live_changes.h"
#include "platform/docdb/live_query.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/shared_container_facts.h"
#include "platform/docdb/snapshot.h"
#include "platform/docdb/transaction.h"
#include "platform/docdb/write.h"
#include "decoded_documents.h"
#include "index_keys.h"
#include "sqlite_field_index.h"
#include "sqlite_statement.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace docdb {

// The worker side of SqliteDocumentStore: one connection, the query index kept in the
// file, and the listeners, whose answers follow the documents that change. Used by one
// thread at a time.
class SqliteEngine {
public:
    using Emit = std::function<void(ListenerEvent)>;

    // Opens or creates the file (mode 0600); throws CloudError.
    SqliteEngine(const QString &filePath, Emit emitter);
    ~SqliteEngine();

    DocumentSnapshot getDocument(const QString &path, Source source);
    QuerySnapshot getQuery(const QueryMatcher &matcher, Source source);
    // Judged and summed on the fields the query and the sums read: no document is taken whole.
    AggregateAnswer aggregate(const QueryMatcher &matcher, const AggregateSums &sums);
    std::pair<DocumentSnapshot, qint64> readForTransaction(const QString &path);
    // Checks the read revisions and applies the writes in one SQLite
    // transaction; false on a conflict. With showPending the listeners get
    // the new state before the disk commit.
    bool commit(const QList<ReadVersion> &reads, const QList<Write> &writes, bool showPending);

    void addDocumentListener(quint64 id, const QString &path);
    void addQueryListener(quint64 id, const QueryMatcher &matcher, bool changesOnly = false);
    void removeListener(quint64 id);
    // Picks up commits of other connections and tells the affected listeners.
    void poll();

    // Documents query answers have taken whole (decoded or remembered) since the engine opened.
    qint64 documentsTakenWhole() const { return m_takenWhole.load(std::memory_order_relaxed); }
    // Of those, read from their rows and decoded; and found in a live listener's answer.
    qint64 documentsDecodedWhole() const { return m_decodedWhole.load(std::memory_order_relaxed); }
    qint64 documentsTakenFromListeners() const { return m_takenFromListeners.load(std::memory_order_relaxed); }
    // Documents the query listeners' answers hold now, as of their last delivery.
    qint64 documentsHeldByListeners() const { return m_heldByListeners.load(std::memory_order_relaxed); }

private:
    void countHeld();
    std::atomic<qint64> m_heldByListeners{0};
    std::atomic<qint64> m_takenWhole{0};
    std::atomic<qint64> m_decodedWhole{0};
    std::atomic<qint64> m_takenFromListeners{0};
    // Every query listener's answer reflects every change this connection has seen.
    bool m_listenersCurrent = true;
    struct Row {
        qint64 revision = 0;
        std::optional<Map> data; // nullopt: deleted, or not read
        bool exists = false;
        QByteArray indexKeys;    // packed IndexEntry list
    };
    struct ChangeSet {
        QSet<QString> paths;
        bool everything = false;
        bool isEmpty() const { return !everything && paths.isEmpty(); }
    };
    struct DocumentListenerState {
        QString path;
        bool pendingShown = false;
    };
    struct QueryListenerState {
        LiveQuery live; // its answer stays empty for a listener of changes only
        std::optional<LiveChanges> changes;
        bool pendingShown = false;
    };
    // Documents as written or found changed; nullopt: gone.
    using Changed = QHash<QString, std::optional<Map>>;

    void close();
    void exec(const char *sql);
    void createSchema();
    // The revision, existence and index entries, without reading the document.
    std::optional<Row> loadMeta(const QString &path);
    // The document with its revision, decoded or as kept decoded at that revision.
    std::optional<Row> loadRow(const QString &path);
    std::optional<Map> currentData(const QString &path);
    QList<DocumentSnapshot> runQuery(const QueryMatcher &matcher);
    // By path, the documents the live listeners of a collection hold (none showing a pending write).
    QHash<QString, const Map *> heldByListeners(const QString &collectionPath) const;
    qint64 dataVersion();
    qint64 latestChange();
    ChangeSet absorbChanges();
    void syncExternal();
    Changed resolve(const QSet<QString> &paths, const Changed *written);
    bool hasListeners() const { return !m_documentListeners.isEmpty() || !m_queryListeners.isEmpty(); }
    void notify(const ChangeSet &changes, const Changed *written, bool pending);
    void notifyListeners(const ChangeSet &changes, const Changed *written, bool pending);
    void confirmPending(const Changed &written);
    void refreshListener(quint64 id);
    void emitDocument(quint64 id, DocumentListenerState &state, const std::optional<Map> &data, bool pending);
    void emitQuery(quint64 id, QueryListenerState &state, const Changed *written, bool pending);
    void emitChanges(quint64 id, QueryListenerState &state, QuerySnapshot changes, const Changed *written, bool pending);
    // The documents after the writes, each path once in `order`; returns the rows replaced.
    QHash<QString, Row> applyWrites(const QList<Write> &writes, Changed &written, QStringList &order);
    // Writes the rows and their index entries; returns each document's encoded size.
    QHash<QString, qsizetype> storeWritten(const QStringList &order, const QHash<QString, Row> &before,
                                           const Changed &written);
    void pruneChanges();

    sqlite3 *m_db = nullptr;
    Emit m_emit;
    std::unique_ptr<SqliteStatement> m_selectMeta;
    std::unique_ptr<SqliteStatement> m_selectRow;
    std::unique_ptr<SqliteStatement> m_selectRevision;
    std::unique_ptr<SqliteStatement> m_selectCollection;
    std::unique_ptr<SqliteStatement> m_upsertRow;
    std::unique_ptr<SqliteStatement> m_insertChange;
    std::unique_ptr<SqliteStatement> m_selectChanges;
    std::unique_ptr<SqliteStatement> m_dataVersion;
    std::unique_ptr<SqliteStatement> m_latestChange;
    // Begun and ended by every commit: prepared once rather than parsed each time.
    std::unique_ptr<SqliteStatement> m_beginImmediate;
    std::unique_ptr<SqliteStatement> m_commit;
    std::unique_ptr<SqliteFieldIndex> m_fieldIndex;
    qint64 m_lastDataVersion = 0;
    qint64 m_lastSeq = 0;
    int m_commitsSincePrune = 0;
    DecodedDocuments m_decoded;
    // The lines of a session pass from commit to commit unchanged: checked once.
    SharedContainerFacts<int> m_checkedValues;
    // The index entries last written for a document, with their packed form: the next
    // write of it finds them here instead of unpacking them again.
    struct WrittenEntries {
        QByteArray packed;
        QList<IndexEntry> entries;
    };
    QHash<QString, WrittenEntries> m_writtenEntries;
    QHash<quint64, DocumentListenerState> m_documentListeners;
    QHash<quint64, std::shared_ptr<QueryListenerState>> m_queryListeners;
};

} // namespace docdb
