#include "sqlite_engine.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/value_codec.h"
#include "platform/docdb/write_applier.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace docdb {

namespace {

// Change rows kept for connections that have not caught up yet; one further
// behind reloads everything.
constexpr qint64 keptChanges = 10000;
constexpr int commitsBetweenPrunes = 256;

void createPrivateFile(const QString &filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    const QByteArray native = QFile::encodeName(filePath);
    // Created 0600 before SQLite sees it: the file holds orders and accounts.
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

QString collectionOf(const QString &path)
{
    return paths::parentCollection(path);
}

} // namespace

SqliteEngine::SqliteEngine(const QString &filePath, Emit emitter) : m_emit(std::move(emitter))
{
    createPrivateFile(filePath);
    const int rc = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QStringLiteral("Cannot open the database %1: %2")
                                    .arg(filePath, QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw CloudError::store(codes::unavailable, message);
    }
    try {
        sqlite3_busy_timeout(m_db, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        createSchema();
        m_selectRow = std::make_unique<SqliteStatement>(m_db, "SELECT revision, data FROM documents WHERE path = ?1");
        m_selectCollection = std::make_unique<SqliteStatement>(
            m_db, "SELECT doc_id, data FROM documents WHERE collection = ?1 AND data IS NOT NULL");
        m_upsertRow = std::make_unique<SqliteStatement>(
            m_db, "INSERT INTO documents(path, collection, doc_id, revision, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                  "ON CONFLICT(path) DO UPDATE SET revision = excluded.revision, data = excluded.data");
        m_insertChange = std::make_unique<SqliteStatement>(m_db, "INSERT INTO changes(path) VALUES (?1)");
        m_selectChanges = std::make_unique<SqliteStatement>(m_db, "SELECT seq, path FROM changes WHERE seq > ?1 ORDER BY seq");
        m_dataVersion = std::make_unique<SqliteStatement>(m_db, "PRAGMA data_version");
        SqliteStatement maxSeq(m_db, "SELECT coalesce(max(seq), 0) FROM changes");
        if (maxSeq.step()) {
            m_lastSeq = maxSeq.int64(0);
            maxSeq.reset();
        }
        m_lastDataVersion = dataVersion();
    } catch (...) {
        close();
        throw;
    }
}

SqliteEngine::~SqliteEngine()
{
    close();
}

void SqliteEngine::close()
{
    // Statements first: a connection with live statements does not close.
    m_selectRow.reset();
    m_selectCollection.reset();
    m_upsertRow.reset();
    m_insertChange.reset();
    m_selectChanges.reset();
    m_dataVersion.reset();
    sqlite3_close(m_db);
    m_db = nullptr;
}

void SqliteEngine::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc, sql);
}

void SqliteEngine::createSchema()
{
    exec("BEGIN IMMEDIATE");
    try {
        exec("CREATE TABLE IF NOT EXISTS documents ("
             " path TEXT PRIMARY KEY, collection TEXT NOT NULL, doc_id TEXT NOT NULL,"
             " revision INTEGER NOT NULL, data BLOB) WITHOUT ROWID");
        exec("CREATE INDEX IF NOT EXISTS documents_by_collection ON documents(collection, doc_id)");
        // AUTOINCREMENT: a sequence number is never reused, even after pruning.
        exec("CREATE TABLE IF NOT EXISTS changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL)");
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::optional<SqliteEngine::Row> SqliteEngine::loadRow(const QString &path)
{
    m_selectRow->bind(1, path);
    if (!m_selectRow->step())
        return std::nullopt;
    Row row;
    row.revision = m_selectRow->int64(0);
    try {
        if (!m_selectRow->isNull(1))
            row.data = ValueCodec::decode(m_selectRow->blob(1));
    } catch (...) {
        m_selectRow->reset();
        throw;
    }
    m_selectRow->reset();
    return row;
}

std::optional<Map> SqliteEngine::currentData(const QString &path)
{
    auto row = loadRow(path);
    return row ? row->data : std::nullopt;
}

const QueryIndex::Docs &SqliteEngine::indexedCollection(const QString &collectionPath, const QSet<QString> &fields)
{
    return m_index.collection(collectionPath, fields, [this, &collectionPath](const QueryIndex::Visitor &visit) {
        const QString prefix = collectionPath + QLatin1Char('/');
        m_selectCollection->bind(1, collectionPath);
        try {
            while (m_selectCollection->step())
                visit(prefix + m_selectCollection->text(0), m_selectCollection->blob(1));
        } catch (...) {
            m_selectCollection->reset();
            throw;
        }
    });
}

std::optional<Map> SqliteEngine::wholeDocument(const QString &path)
{
    if (const auto *kept = m_index.whole(path))
        return *kept;
    auto row = loadRow(path);
    const std::optional<Map> data = row ? row->data : std::nullopt;
    m_index.rememberWhole(path, data);
    return data;
}

qint64 SqliteEngine::dataVersion()
{
    qint64 version = 0;
    if (m_dataVersion->step()) {
        version = m_dataVersion->int64(0);
        m_dataVersion->reset();
    }
    return version;
}

SqliteEngine::ChangeSet SqliteEngine::absorbChanges()
{
    ChangeSet changes;
    m_selectChanges->bind(1, m_lastSeq);
    bool first = true;
    while (m_selectChanges->step()) {
        const qint64 seq = m_selectChanges->int64(0);
        // A hole after our last sequence means pruned rows we never saw.
        if (first && seq != m_lastSeq + 1)
            changes.everything = true;
        first = false;
        changes.paths.insert(m_selectChanges->text(1));
        m_lastSeq = seq;
    }
    if (changes.everything) {
        m_index.clear();
        return changes;
    }
    for (const auto &path : std::as_const(changes.paths)) {
        if (!m_index.indexes(collectionOf(path)))
            continue;
        auto row = loadRow(path);
        m_index.changed(path, row ? row->data : std::nullopt);
    }
    return changes;
}

void SqliteEngine::syncExternal()
{
    const qint64 version = dataVersion();
    if (version == m_lastDataVersion)
        return;
    exec("BEGIN");
    ChangeSet changes;
    try {
        changes = absorbChanges();
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_lastDataVersion = version;
    notify(changes, nullptr, false);
}

void SqliteEngine::poll()
{
    if (m_documentListeners.isEmpty() && m_queryListeners.isEmpty())
        return;
    try {
        syncExternal();
    } catch (const CloudError &) {
        // A busy or failing file is tried again at the next tick.
    }
}

DocumentSnapshot SqliteEngine::getDocument(const QString &path, Source source)
{
    syncExternal();
    DocumentSnapshot snapshot;
    snapshot.path = path;
    snapshot.metadata.isFromCache = source == Source::Cache;
    if (source == Source::Cache) {
        auto row = loadRow(path);
        if (!row)
            throw CloudError::store(codes::unavailable,
                                    QStringLiteral("Failed to get document from cache: %1").arg(path));
        snapshot.exists = row->data.has_value();
        snapshot.data = row->data.value_or(Map{});
        return snapshot;
    }
    auto data = currentData(path);
    snapshot.exists = data.has_value();
    snapshot.data = data.value_or(Map{});
    return snapshot;
}

QuerySnapshot SqliteEngine::getQuery(const QueryMatcher &matcher, Source source)
{
    syncExternal();
    QuerySnapshot snapshot = evaluateQuery(matcher, nullptr);
    snapshot.metadata.isFromCache = source == Source::Cache;
    return snapshot;
}

std::pair<DocumentSnapshot, qint64> SqliteEngine::readForTransaction(const QString &path)
{
    syncExternal();
    auto row = loadRow(path);
    DocumentSnapshot snapshot;
    snapshot.path = path;
    const bool exists = row && row->data;
    snapshot.exists = exists;
    if (exists)
        snapshot.data = *row->data;
    // A missing document reads as revision 0; a deleted one keeps its count
    // in the table so that a re-creation still looks changed.
    return {snapshot, exists ? row->revision : 0};
}

bool SqliteEngine::commit(const QList<ReadVersion> &reads, const QList<Write> &writes, bool showPending)
{
    for (const auto &w : writes)
        WriteApplier::validate(w);

    exec("BEGIN IMMEDIATE");
    ChangeSet changes;
    bool pendingShown = false;
    Overlay overlay;
    try {
        changes = absorbChanges();
        for (const auto &read : reads) {
            auto row = loadRow(read.path);
            const qint64 current = row && row->data ? row->revision : 0;
            if (current != read.revision) {
                exec("ROLLBACK");
                notify(changes, nullptr, false);
                return false;
            }
        }
        const Timestamp serverTime = WriteApplier::now();
        QHash<QString, qint64> revisions;
        QStringList order;
        for (const auto &w : writes) {
            if (!revisions.contains(w.path)) {
                auto row = loadRow(w.path);
                revisions.insert(w.path, row ? row->revision : 0);
                overlay.insert(w.path, row ? row->data : std::nullopt);
                order.append(w.path);
            }
            overlay[w.path] = WriteApplier::apply(overlay.value(w.path), w, serverTime);
        }
        ChangeSet written;
        written.paths = QSet<QString>(order.cbegin(), order.cend());
        if (showPending && !order.isEmpty()) {
            notify(written, &overlay, true);
            pendingShown = true;
        }
        for (const auto &path : std::as_const(order)) {
            const auto &data = overlay[path];
            m_upsertRow->bind(1, path)
                .bind(2, collectionOf(path))
                .bind(3, paths::documentId(path))
                .bind(4, revisions.value(path) + 1)
                .bindBlob(5, data ? ValueCodec::encode(*data) : QByteArray());
            m_upsertRow->run();
            m_insertChange->bind(1, path);
            m_insertChange->run();
        }
        exec("COMMIT");
        if (!order.isEmpty())
            m_lastSeq = sqlite3_last_insert_rowid(m_db);
        changes.paths.unite(written.paths);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (pendingShown) {
            // Listeners saw the write early: show them the state that stayed.
            for (auto it = overlay.cbegin(); it != overlay.cend(); ++it)
                changes.paths.insert(it.key());
        }
        if (!changes.isEmpty())
            notify(changes, nullptr, false);
        throw;
    }
    for (auto it = overlay.cbegin(); it != overlay.cend(); ++it)
        m_index.changed(it.key(), it.value());
    notify(changes, nullptr, false);
    if (++m_commitsSincePrune >= commitsBetweenPrunes) {
        m_commitsSincePrune = 0;
        pruneChanges();
    }
    return true;
}

void SqliteEngine::pruneChanges()
{
    SqliteStatement prune(m_db, "DELETE FROM changes WHERE seq <= ?1");
    prune.bind(1, m_lastSeq - keptChanges);
    try {
        prune.run();
    } catch (const CloudError &) {
        // Pruning is housekeeping: a busy file just keeps its rows a while longer.
    }
}

void SqliteEngine::addDocumentListener(quint64 id, const QString &path)
{
    m_documentListeners.insert(id, path);
    try {
        syncExternal();
    } catch (const CloudError &) {
    }
    evaluateListener(id, nullptr, false);
}

void SqliteEngine::addQueryListener(quint64 id, const QueryMatcher &matcher)
{
    m_queryListeners.insert(id, std::make_shared<QueryMatcher>(matcher));
    try {
        syncExternal();
    } catch (const CloudError &) {
    }
    evaluateListener(id, nullptr, false);
}

void SqliteEngine::removeListener(quint64 id)
{
    m_documentListeners.remove(id);
    m_queryListeners.remove(id);
}

void SqliteEngine::notify(const ChangeSet &changes, const Overlay *overlay, bool pending)
{
    if (changes.isEmpty())
        return;
    QSet<QString> collections;
    for (const auto &path : changes.paths)
        collections.insert(collectionOf(path));
    QList<quint64> affected;
    for (auto it = m_documentListeners.cbegin(); it != m_documentListeners.cend(); ++it) {
        if (changes.everything || changes.paths.contains(it.value()))
            affected.append(it.key());
    }
    for (auto it = m_queryListeners.cbegin(); it != m_queryListeners.cend(); ++it) {
        if (changes.everything || collections.contains(it.value()->query().collectionPath))
            affected.append(it.key());
    }
    for (quint64 id : affected)
        evaluateListener(id, overlay, pending);
}

void SqliteEngine::evaluateListener(quint64 id, const Overlay *overlay, bool pending)
{
    try {
        if (auto doc = m_documentListeners.constFind(id); doc != m_documentListeners.cend()) {
            DocumentSnapshot snapshot = evaluateDocument(doc.value(), overlay);
            snapshot.metadata.hasPendingWrites = pending;
            m_emit(ListenerEvent{id, std::move(snapshot)});
        } else if (auto query = m_queryListeners.constFind(id); query != m_queryListeners.cend()) {
            const auto matcher = query.value();
            QuerySnapshot snapshot = evaluateQuery(*matcher, overlay);
            // Pending only when the answer holds a document of the write.
            snapshot.metadata.hasPendingWrites = pending && overlay
                && std::any_of(snapshot.docs.cbegin(), snapshot.docs.cend(),
                               [overlay](const DocumentSnapshot &d) { return overlay->contains(d.path); });
            m_emit(ListenerEvent{id, std::move(snapshot)});
        }
    } catch (const CloudError &error) {
        removeListener(id);
        m_emit(ListenerEvent{id, error});
    }
}

DocumentSnapshot SqliteEngine::evaluateDocument(const QString &path, const Overlay *overlay)
{
    DocumentSnapshot snapshot;
    snapshot.path = path;
    std::optional<Map> data;
    if (overlay && overlay->contains(path))
        data = overlay->value(path);
    else
        data = currentData(path);
    snapshot.exists = data.has_value();
    snapshot.data = data.value_or(Map{});
    return snapshot;
}

QuerySnapshot SqliteEngine::evaluateQuery(const QueryMatcher &matcher, const Overlay *overlay)
{
    const QString &collectionPath = matcher.query().collectionPath;
    QHash<QString, std::optional<Map>> replaced;
    if (overlay) {
        for (auto it = overlay->cbegin(); it != overlay->cend(); ++it) {
            if (collectionOf(it.key()) == collectionPath)
                replaced.insert(it.key(), it.value());
        }
    }
    const auto &kept = indexedCollection(collectionPath, matcher.topLevelFields());
    QuerySnapshot snapshot;
    snapshot.docs = answerQuery(matcher, kept, replaced, [this](const QString &path) { return wholeDocument(path); });
    return snapshot;
}

} // namespace docdb
