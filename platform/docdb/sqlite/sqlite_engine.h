#pragma once

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/listener_event.h"
#include "platform/docdb/query_index.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/snapshot.h"
#include "platform/docdb/transaction.h"
#include "platform/docdb/write.h"
#include "sqlite_statement.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace docdb {

// The worker side of SqliteDocumentStore: one connection, a decoded copy of
// every queried collection kept in step through the change table, and the
// listeners to re-evaluate. Used by one thread at a time.
class SqliteEngine {
public:
    using Emit = std::function<void(ListenerEvent)>;

    // Opens or creates the file (mode 0600); throws CloudError.
    SqliteEngine(const QString &filePath, Emit emitter);
    ~SqliteEngine();

    DocumentSnapshot getDocument(const QString &path, Source source);
    QuerySnapshot getQuery(const QueryMatcher &matcher, Source source);
    std::pair<DocumentSnapshot, qint64> readForTransaction(const QString &path);
    // Checks the read revisions and applies the writes in one SQLite
    // transaction; false on a conflict. With showPending the listeners get
    // the new state before the disk commit.
    bool commit(const QList<ReadVersion> &reads, const QList<Write> &writes, bool showPending);

    void addDocumentListener(quint64 id, const QString &path);
    void addQueryListener(quint64 id, const QueryMatcher &matcher);
    void removeListener(quint64 id);
    // Picks up commits of other connections and tells the affected listeners.
    void poll();

private:
    struct Row {
        qint64 revision = 0;
        std::optional<Map> data; // nullopt: deleted
    };
    struct ChangeSet {
        QSet<QString> paths;
        bool everything = false;
        bool isEmpty() const { return !everything && paths.isEmpty(); }
    };
    using Overlay = QHash<QString, std::optional<Map>>;
    void close();
    void exec(const char *sql);
    void createSchema();
    std::optional<Row> loadRow(const QString &path);
    std::optional<Map> currentData(const QString &path);
    const QueryIndex::Docs &indexedCollection(const QString &collectionPath, const QSet<QString> &fields);
    std::optional<Map> wholeDocument(const QString &path);
    qint64 dataVersion();
    ChangeSet absorbChanges();
    void syncExternal();
    void notify(const ChangeSet &changes, const Overlay *overlay, bool pending);
    DocumentSnapshot evaluateDocument(const QString &path, const Overlay *overlay);
    QuerySnapshot evaluateQuery(const QueryMatcher &matcher, const Overlay *overlay);
    void evaluateListener(quint64 id, const Overlay *overlay, bool pending);
    void pruneChanges();

    sqlite3 *m_db = nullptr;
    Emit m_emit;
    std::unique_ptr<SqliteStatement> m_selectRow;
    std::unique_ptr<SqliteStatement> m_selectCollection;
    std::unique_ptr<SqliteStatement> m_upsertRow;
    std::unique_ptr<SqliteStatement> m_insertChange;
    std::unique_ptr<SqliteStatement> m_selectChanges;
    std::unique_ptr<SqliteStatement> m_dataVersion;
    qint64 m_lastDataVersion = 0;
    qint64 m_lastSeq = 0;
    int m_commitsSincePrune = 0;
    QueryIndex m_index;
    QHash<quint64, QString> m_documentListeners;
    QHash<quint64, std::shared_ptr<QueryMatcher>> m_queryListeners;
};

} // namespace docdb
