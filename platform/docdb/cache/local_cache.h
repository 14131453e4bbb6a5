#pragma once

#include "platform/docdb/query_index.h"
#include "platform/docdb/write.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

namespace docdb {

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

    // Stores the batch and the documents it changes in one SQLite transaction.
    qint64 enqueue(const QString &writeId, const QList<Write> &writes, const QHash<QString, std::optional<Map>> &views);
    QList<PendingBatch> pending();
    void dequeue(qint64 seq);

    qint64 lastSequence();
    void setLastSequence(qint64 seq);

private:
    void exec(const char *sql);
    // Writes the row unless it holds that already; true when written.
    bool writeRow(const QString &path, const std::optional<Map> &data);
    template <typename Fn>
    void inTransaction(Fn fn);

    sqlite3 *m_db = nullptr;
    std::unique_ptr<SqliteStatement> m_select;
    std::unique_ptr<SqliteStatement> m_upsert;
    std::unique_ptr<SqliteStatement> m_selectCollection;
    QueryIndex m_index;
};

} // namespace docdb
