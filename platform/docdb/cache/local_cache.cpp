/*
 * Keeps a device's known documents and its unsent writes in one SQLite file, with m_index as the
 * memory in front of it. document() asks m_index first and decodes the row only when it has to.
 * Writes pass through writeRow(), which changes the row, its packed keys and the field index in
 * one transaction, after which m_index is told. Unsent batches wait in the pending table in seq
 * order until dequeue() removes them. The prepared members are shared between calls, so a read
 * that stops early has to reset its statement.
 */
#include "local_cache.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/sqlite/index_keys.h"
#include "platform/docdb/sqlite/sqlite_field_index.h"
#include "platform/docdb/sqlite/sqlite_schema.h"
#include "platform/docdb/sqlite/sqlite_statement.h"
#include "platform/docdb/value_codec.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QCborParserError>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

namespace docdb {

namespace {

Q_LOGGING_CATEGORY(lcLocalCache, "orvanel.docdb.cache")

// Queued writes keep their markers (server time, increments ...) in the server's own frames.
QByteArray encodeQueued(const QList<Write> &writes)
{
    return QCborValue(wire::encodeWrites(writes)).toCbor();
}

QList<Write> decodeQueued(QByteArrayView bytes)
{
    QCborParserError error;
    const QCborValue cbor = QCborValue::fromCbor(bytes.toByteArray(), &error);
    // Reported as a CloudError, the type pending() catches to drop one batch instead of failing
    // the whole queue.
    if (error.error != QCborError::NoError)
        throw CloudError::store(codes::dataLoss, QStringLiteral("A queued write is damaged."));
    return wire::decodeWrites(cbor);
}

// Packed index keys; never NULL, which stands for a document not indexed yet.
QByteArray packedKeys(const QList<IndexEntry> &entries)
{
    const QByteArray packed = IndexKeys::pack(entries);
    return packed.isNull() ? QByteArray("", 0) : packed;
}

} // namespace

LocalCache::LocalCache(const QString &filePath)
{
    QByteArray native = ":memory:";
    if (!filePath.isEmpty()) {
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        native = QFile::encodeName(filePath);
        // 0600 before SQLite creates it: the cache holds orders and accounts' data.
        const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        // O_EXCL makes the call fail for a file that exists already; that one is opened below as
        // it is.
        if (fd >= 0)
            ::close(fd);
    }
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // cache at the same time.
    const int rc = sqlite3_open_v2(native.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw CloudError::store(codes::unavailable, QStringLiteral("Cannot open the local cache %1").arg(filePath));
    }
    try {
        // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(m_db, 5000);
        exec("PRAGMA journal_mode=WAL");
        // Documents can always be fetched again; only the queue needs FULL (set around enqueue).
        exec("PRAGMA synchronous=NORMAL");
        exec("CREATE TABLE IF NOT EXISTS documents (path TEXT PRIMARY KEY, collection TEXT NOT NULL, data BLOB)"
             " WITHOUT ROWID");
        exec("CREATE INDEX IF NOT EXISTS documents_by_collection ON documents(collection)");
        // AUTOINCREMENT never gives a seq out twice: once batches 1 and 2 are sent and deleted,
        // the next is 3, not 1. Order by seq therefore stays the order of queueing.
        exec("CREATE TABLE IF NOT EXISTS pending (seq INTEGER PRIMARY KEY AUTOINCREMENT, write_id TEXT NOT NULL,"
             " writes BLOB NOT NULL)");
        exec("CREATE TABLE IF NOT EXISTS state (key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
        // The same index of top-level fields as the embedded store's, kept in step with each
        // document; NULL keys: a document stored by an earlier version, indexed below.
        if (!sqliteSchema::hasColumn(m_db, "documents", "index_keys"))
            exec("ALTER TABLE documents ADD COLUMN index_keys BLOB");
        exec("CREATE TABLE IF NOT EXISTS field_index ("
             " collection TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL, path TEXT NOT NULL,"
             " PRIMARY KEY (collection, field, key, path)) WITHOUT ROWID");
        // A partial index that holds only the rows still to be indexed, so that looking for them
        // costs little when there are none.
        exec("CREATE INDEX IF NOT EXISTS documents_unindexed ON documents(path) WHERE index_keys IS NULL");
        // Prepared only now, because SQLite checks tables and columns when it compiles a
        // statement: the upsert needs index_keys to exist.
        m_select = std::make_unique<SqliteStatement>(m_db, "SELECT data FROM documents WHERE path = ?1");
        m_upsert = std::make_unique<SqliteStatement>(
            m_db, "INSERT INTO documents(path, collection, data, index_keys) VALUES (?1, ?2, ?3, ?4)"
                  " ON CONFLICT(path) DO UPDATE SET data = excluded.data, index_keys = excluded.index_keys");
        m_selectCollection = std::make_unique<SqliteStatement>(m_db, "SELECT path, data FROM documents WHERE collection = ?1");
        m_selectKeys = std::make_unique<SqliteStatement>(m_db, "SELECT index_keys FROM documents WHERE path = ?1");
        m_fieldIndex = std::make_unique<SqliteFieldIndex>(m_db);
        // Comes last, as it fills the field index through m_fieldIndex.
        indexUnindexed();
    } catch (...) {
        // No destructor runs for a constructor that throws, so the statements and the connection
        // are released here.
        m_select.reset();
        m_upsert.reset();
        m_selectCollection.reset();
        m_selectKeys.reset();
        m_fieldIndex.reset();
        sqlite3_close(m_db);
        throw;
    }
}

LocalCache::~LocalCache()
{
    // sqlite3_close refuses to close a connection with unfinalized statements, and the members
    // would otherwise outlive this body.
    m_select.reset();
    m_upsert.reset();
    m_selectCollection.reset();
    m_selectKeys.reset();
    m_fieldIndex.reset();
    sqlite3_close(m_db);
}

void LocalCache::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc, sql);
}

template <typename Fn>
void LocalCache::inTransaction(Fn fn)
{
    // IMMEDIATE takes the write lock at once, so any wait for another writer comes before fn has
    // done work. SQLite does not nest BEGIN: code that may already be in a transaction goes
    // through together().
    exec("BEGIN IMMEDIATE");
    try {
        fn();
        exec("COMMIT");
    } catch (...) {
        // Its result is ignored, so that the caller gets the first error and not one from the
        // rollback.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

bool LocalCache::inTransaction() const
{
    // SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK.
    return !sqlite3_get_autocommit(m_db);
}

void LocalCache::indexUnindexed()
{
    // Marked rows drop out of this selection, so each round reads the next ones: 1200 rows go as
    // 500, 500 and 200, and an empty round ends the loop. Each round is a transaction of its own,
    // so an interrupted run resumes at the next opening.
    SqliteStatement select(m_db, "SELECT path, collection, data FROM documents WHERE index_keys IS NULL LIMIT 500");
    SqliteStatement mark(m_db, "UPDATE documents SET index_keys = ?2 WHERE path = ?1");
    for (;;) {
        struct Row {
            QString path;
            QString collection;
            QByteArray data;
        };
        QList<Row> rows;
        while (select.step())
            rows.append(Row{select.text(0), select.text(1), select.blob(2).toByteArray()});
        if (rows.isEmpty())
            return;
        inTransaction([&] {
            for (const Row &row : std::as_const(rows)) {
                const QList<IndexEntry> keys = IndexKeys::ofEncoded(row.data);
                m_fieldIndex->replace(row.collection, row.path, {}, keys);
                // The keys must not be NULL even when there are none, or the row would be selected
                // again for ever.
                mark.bind(1, row.path).bindBlob(2, packedKeys(keys)).run();
            }
        });
    }
}

void LocalCache::together(const std::function<void()> &fn)
{
    // Inside an open transaction, an exception from fn passes on to whoever opened it, who rolls
    // everything back.
    if (inTransaction())
        fn();
    else
        inTransaction(fn);
}

bool LocalCache::visitCandidates(const QueryMatcher &matcher, const std::function<void(const QString &path)> &visit,
                                 const std::function<bool()> &enough)
{
    return m_fieldIndex->visitCandidates(matcher, visit, enough);
}

bool LocalCache::visitsInAnswerOrder(const QueryMatcher &matcher)
{
    return m_fieldIndex->visitsInAnswerOrder(matcher);
}

LocalCache::Known LocalCache::document(const QString &path)
{
    if (const auto *kept = m_index.whole(path))
        return Known(*kept);
    m_select->bind(1, path);
    if (!m_select->step())
        return std::nullopt;
    std::optional<Map> data;
    try {
        if (!m_select->isNull(0)) {
            ++m_documentsDecoded;
            data = ValueCodec::decode(m_select->blob(0));
        }
    } catch (...) {
        // A statement left in the middle of a read would keep its read transaction open. The reset
        // comes after decoding because the blob's bytes belong to the current row.
        m_select->reset();
        throw;
    }
    m_select->reset();
    m_index.rememberWhole(path, data);
    // A row with NULL data gives a filled outer optional around nullopt, known missing; a path
    // without a row has already returned the bare nullopt, never seen.
    return Known(std::move(data));
}

bool LocalCache::writeRow(const QString &path, const std::optional<Map> &data)
{
    // Queries read the same open orders again and again: an unchanged one is not rewritten.
    if (const auto *kept = m_index.whole(path); kept && *kept == data)
        return false;
    const QString collection = paths::parentCollection(path);
    QList<IndexEntry> before;
    // The old keys come from the row itself, so its index entries can be replaced without
    // searching for them. A path not stored yet has none.
    m_selectKeys->bind(1, path);
    if (m_selectKeys->step()) {
        try {
            before = IndexKeys::unpack(m_selectKeys->blob(0));
        } catch (const CloudError &) {
            // Damaged keys: the document's rows are found by a scan instead.
            SqliteStatement purge(m_db, "DELETE FROM field_index WHERE collection = ?1 AND path = ?2");
            purge.bind(1, collection).bind(2, path).run();
        }
        m_selectKeys->reset();
    }
    const QList<IndexEntry> after = data ? IndexKeys::of(*data) : QList<IndexEntry>();
    // The index entries and the row must change as one, or queries would find documents by
    // outdated values. Within putAll() or enqueue() this joins their transaction.
    together([&] {
        m_fieldIndex->replace(collection, path, before, after);
        // For a missing document the data is a null array, so that the column reads back as NULL.
        m_upsert->bind(1, path)
            .bind(2, collection)
            .bindBlob(3, data ? ValueCodec::encode(*data) : QByteArray())
            .bindBlob(4, packedKeys(after));
        m_upsert->run();
    });
    return true;
}

void LocalCache::put(const QString &path, const std::optional<Map> &data)
{
    // Memory changes only after the row is written; if writeRow() throws, m_index keeps what it
    // had.
    if (writeRow(path, data))
        m_index.changed(path, data);
}

void LocalCache::putAll(const QHash<QString, std::optional<Map>> &documents)
{
    if (documents.isEmpty())
        return;
    QHash<QString, std::optional<Map>> written;
    // Begins its own transaction, so putAll() must not be called within together().
    inTransaction([&] {
        for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
            if (writeRow(it.key(), it.value()))
                written.insert(it.key(), it.value());
        }
    });
    // Memory follows the file once the file holds them.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        m_index.changed(it.key(), it.value());
}

const QueryIndex::Docs &LocalCache::collectionFields(const QString &collectionPath, const QSet<QString> &fields)
{
    return m_index.collection(collectionPath, fields, [this, &collectionPath](const QueryIndex::Visitor &visit) {
        m_selectCollection->bind(1, collectionPath);
        try {
            while (m_selectCollection->step()) {
                const bool missing = m_selectCollection->isNull(1);
                // The view points into the current row and ends with the next step, so the visitor
                // has to copy or decode what it keeps.
                visit(m_selectCollection->text(0),
                      missing ? std::nullopt : std::optional<QByteArrayView>(m_selectCollection->blob(1)));
            }
        } catch (...) {
            m_selectCollection->reset();
            throw;
        }
    });
}

qint64 LocalCache::enqueue(const QString &writeId, const QList<Write> &writes,
                           const QHash<QString, std::optional<Map>> &views)
{
    qint64 seq = 0;
    // SQLite does not change this setting inside a transaction, so it comes before BEGIN, and
    // enqueue() must not be called within together().
    exec("PRAGMA synchronous=FULL");
    // Runs on failure too, once the transaction has ended. It bypasses exec(), which could throw
    // while another exception is under way.
    const auto restore = qScopeGuard([this] { sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); });
    try {
        inTransaction([&] {
            SqliteStatement insert(m_db, "INSERT INTO pending(write_id, writes) VALUES (?1, ?2)");
            insert.bind(1, writeId).bindBlob(2, encodeQueued(writes));
            insert.run();
            // seq is the table's INTEGER PRIMARY KEY and therefore its rowid.
            seq = sqlite3_last_insert_rowid(m_db);
            // put() joins the open transaction, so the batch and the documents showing its effect
            // are stored together or not at all.
            for (auto it = views.cbegin(); it != views.cend(); ++it)
                put(it.key(), it.value());
        });
    } catch (...) {
        // The documents put before the failure were rolled back on disk, not in memory.
        m_index.clear();
        throw;
    }
    return seq;
}

QList<LocalCache::PendingBatch> LocalCache::pending()
{
    // With batches 1, 2 and 3 queued and 2 damaged, this returns 1 and 3 and deletes 2 from the
    // file.
    QList<PendingBatch> batches;
    QList<qint64> damaged;
    SqliteStatement select(m_db, "SELECT seq, write_id, writes FROM pending ORDER BY seq");
    while (select.step()) {
        try {
            batches.append(PendingBatch{select.int64(0), select.text(1), decodeQueued(select.blob(2))});
        } catch (const CloudError &error) {
            // It can never be sent; keeping it would keep the device from opening its cache.
            qCWarning(lcLocalCache, "A queued write cannot be read and is dropped (%s): %s", qPrintable(select.text(1)),
                      qPrintable(error.toText()));
            damaged.append(select.int64(0));
        }
    }
    // Deletions wait until the read is over, so the table does not change under it.
    select.reset();
    for (const qint64 seq : std::as_const(damaged))
        dequeue(seq);
    return batches;
}

void LocalCache::dequeue(qint64 seq)
{
    // A seq that is no longer queued matches no row, so removing it twice does no harm.
    SqliteStatement remove(m_db, "DELETE FROM pending WHERE seq = ?1");
    remove.bind(1, seq);
    remove.run();
}

qint64 LocalCache::lastSequence()
{
    SqliteStatement select(m_db, "SELECT value FROM state WHERE key = 'last_sequence'");
    // Stays 0 until setLastSequence() has stored a value.
    qint64 value = 0;
    if (select.step()) {
        value = select.int64(0);
        select.reset();
    }
    return value;
}

void LocalCache::setLastSequence(qint64 seq)
{
    // One row holds the value, and a new one replaces it even if it is lower.
    SqliteStatement upsert(m_db, "INSERT INTO state(key, value) VALUES ('last_sequence', ?1)"
                                 " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, seq);
    upsert.run();
}

} // namespace docdb
