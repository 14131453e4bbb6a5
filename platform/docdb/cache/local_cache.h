#pragma once

#include "platform/docdb/query_index.h"
#include "platform/docdb/write.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

struct sqlite3;

namespace docdb {

class SqliteFieldIndex;
class SqliteStatement;

// What one device knows of the shared database: every document it read or
// wrote (with pending writes applied) and the writes not yet sent, in order.
// One SQLite file in WAL mode; a queued write is committed with
// synchronous=FULL so that it survives a crash or a power cut.
class LocalCache {
public:
    // A document as the device knows it: nullopt = never seen; inner nullopt = known missing.
    using Known = std::optional<std::optional<Map>>;
    struct PendingBatch {
        qint64 seq = 0;
        QString writeId; // lets the server recognise a batch it already applied
        QList<Write> writes;
    };

    // An empty path keeps the cache in memory only. Throws CloudError.
    explicit LocalCache(const QString &filePath);
    ~LocalCache();

    Known document(const QString &path);
    void put(const QString &path, const std::optional<Map> &data);
    // The same for many documents, in one transaction.
    void putAll(const QHash<QString, std::optional<Map>> &documents);
    // Every known path of a collection (data nullopt: known missing), each document reduced
    // to the given top-level fields: what a query needs to pick its documents. Kept in memory
    // and in step with every put, so that a collection holding months of closed orders is
    // neither decoded again nor held whole.
    const QueryIndex::Docs &collectionFields(const QString &collectionPath, const QSet<QString> &fields);
    // Gives the path of every known document of the query's collection that its most
    // selective filter can pass, through the index the file keeps of every document's
    // top-level fields (as the embedded store keeps it): a query of a few documents of a
    // collection heard for a year reads those few, and nothing of it stays in memory.
    // False, visiting nothing, when no filter can use the index. A limited query ordered by
    // the indexed field ends its visit once `enough` holds (SqliteFieldIndex).
    bool visitCandidates(const QueryMatcher &matcher, const std::function<void(const QString &path)> &visit,
                         const std::function<bool()> &enough = {});
    bool visitsInAnswerOrder(const QueryMatcher &matcher);

    // Runs fn inside one write transaction (or the one already open): many documents put
    // at once cost one commit.
    void together(const std::function<void()> &fn);

    // Stores the batch and the documents it changes in one SQLite transaction.
    qint64 enqueue(const QString &writeId, const QList<Write> &writes, const QHash<QString, std::optional<Map>> &views);
    QList<PendingBatch> pending();
    void dequeue(qint64 seq);

    // Documents read back from the file and decoded, since the cache opened.
    qint64 documentsDecoded() const { return m_documentsDecoded; }

    qint64 lastSequence();
    void setLastSequence(qint64 seq);

private:
    void exec(const char *sql);
    bool inTransaction() const;
    // Indexes the documents an earlier version stored without their index keys.
    void indexUnindexed();
    // Writes the row unless it holds that already; true when written.
    bool writeRow(const QString &path, const std::optional<Map> &data);
    template <typename Fn>
    void inTransaction(Fn fn);

    sqlite3 *m_db = nullptr;
    std::unique_ptr<SqliteStatement> m_select;
    std::unique_ptr<SqliteStatement> m_upsert;
    std::unique_ptr<SqliteStatement> m_selectCollection;
    std::unique_ptr<SqliteStatement> m_selectKeys;
    std::unique_ptr<SqliteFieldIndex> m_fieldIndex;
    QueryIndex m_index;
    qint64 m_documentsDecoded = 0;
};

} // namespace docdb
