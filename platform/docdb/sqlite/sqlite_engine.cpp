#include "sqlite_engine.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/value_codec.h"
#include "platform/docdb/write_applier.h"
#include "index_keys.h"
#include "sqlite_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace docdb {

namespace {

// Change rows kept for connections that have not caught up yet; one further
// behind reloads everything.
constexpr qint64 keptChanges = 10000;
constexpr int commitsBetweenPrunes = 256;
constexpr int busyTimeoutMs = 5000;
constexpr int schemaBusyTimeoutMs = 120000;
// Decoded documents kept for answers read again: about 2,000 orders. A listener holds its
// answer anyway, and shares it with what is kept here.
constexpr qsizetype decodedBudgetBytes = 32 * 1024 * 1024;
// Documents whose index entries are kept from their last write: the sessions in use.
constexpr qsizetype keptWrittenEntries = 512;

void createPrivateFile(const QString &filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    const QByteArray native = QFile::encodeName(filePath);
    // Created 0600 before SQLite sees it: the file holds orders and accounts.
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

Q_LOGGING_CATEGORY(lcSqliteQuery, "orvanel.docdb.sqlite")

// One read transaction around reads that belong together (unless already inside one):
// the answer comes from one snapshot of the file, and its many small reads do not each
// start their own.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3 *db) : m_db(sqlite3_get_autocommit(db) ? db : nullptr)
    {
        if (m_db && sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            m_db = nullptr;
    }
    ~ReadTransaction()
    {
        if (m_db)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    sqlite3 *m_db;
};

QString collectionOf(const QString &path)
{
    return paths::parentCollection(path);
}

} // namespace

SqliteEngine::SqliteEngine(const QString &filePath, Emit emitter)
    : m_emit(std::move(emitter)), m_decoded(decodedBudgetBytes)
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
        // Another process may be bringing an older file up to date (up to about 20 s for
        // 200,000 orders, once) or recovering it after a crash: opening waits for it
        // instead of failing.
        sqlite3_busy_timeout(m_db, schemaBusyTimeoutMs);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        // Room for the pages of a few thousand documents: the 2 MB default sends an answer
        // of a few hundred orders back to the file for every one of them.
        exec("PRAGMA cache_size=-8192");
        createSchema();
        sqlite3_busy_timeout(m_db, busyTimeoutMs);
        m_selectMeta = std::make_unique<SqliteStatement>(
            m_db, "SELECT revision, data IS NOT NULL, index_keys FROM documents WHERE path = ?1");
        m_selectRow = std::make_unique<SqliteStatement>(m_db, "SELECT revision, data FROM documents WHERE path = ?1");
        m_selectRevision = std::make_unique<SqliteStatement>(m_db, "SELECT revision, length(data) FROM documents WHERE path = ?1");
        m_selectCollection = std::make_unique<SqliteStatement>(
            m_db, "SELECT path, data FROM documents WHERE collection = ?1 AND data IS NOT NULL");
        m_upsertRow = std::make_unique<SqliteStatement>(
            m_db, "INSERT INTO documents(path, collection, doc_id, revision, data, index_keys, indexed_revision)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?4) ON CONFLICT(path) DO UPDATE SET revision = excluded.revision,"
                  " data = excluded.data, index_keys = excluded.index_keys, indexed_revision = excluded.revision");
        m_insertChange = std::make_unique<SqliteStatement>(m_db, "INSERT INTO changes(path) VALUES (?1)");
        m_selectChanges = std::make_unique<SqliteStatement>(m_db, "SELECT seq, path FROM changes WHERE seq > ?1 ORDER BY seq");
        m_dataVersion = std::make_unique<SqliteStatement>(m_db, "PRAGMA data_version");
        m_fieldIndex = std::make_unique<SqliteFieldIndex>(m_db);
        m_latestChange = std::make_unique<SqliteStatement>(m_db, "SELECT coalesce(max(seq), 0) FROM changes");
        m_beginImmediate = std::make_unique<SqliteStatement>(m_db, "BEGIN IMMEDIATE", "BEGIN IMMEDIATE");
        m_commit = std::make_unique<SqliteStatement>(m_db, "COMMIT", "COMMIT");
        m_lastSeq = latestChange();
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
    m_selectMeta.reset();
    m_selectRow.reset();
    m_selectRevision.reset();
    m_selectCollection.reset();
    m_upsertRow.reset();
    m_insertChange.reset();
    m_selectChanges.reset();
    m_dataVersion.reset();
    m_latestChange.reset();
    m_beginImmediate.reset();
    m_commit.reset();
    m_fieldIndex.reset();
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
        sqliteSchema::prepare(m_db);
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::optional<SqliteEngine::Row> SqliteEngine::loadMeta(const QString &path)
{
    m_selectMeta->bind(1, path);
    if (!m_selectMeta->step())
        return std::nullopt;
    Row row;
    row.revision = m_selectMeta->int64(0);
    row.exists = m_selectMeta->int64(1) != 0;
    row.indexKeys = m_selectMeta->blob(2).toByteArray();
    m_selectMeta->reset();
    return row;
}

std::optional<SqliteEngine::Row> SqliteEngine::loadRow(const QString &path)
{
    // The revision and size come from the row's first page: a document kept decoded at
    // that revision and size is not read any further.
    if (const auto *kept = m_decoded.find(path)) {
        m_selectRevision->bind(1, path);
        const bool found = m_selectRevision->step();
        const bool same = found && m_selectRevision->int64(0) == kept->revision
            && m_selectRevision->int64(1) == kept->encodedSize;
        if (found)
            m_selectRevision->reset();
        if (same)
            return Row{kept->revision, kept->data, true, {}};
    }
    m_selectRow->bind(1, path);
    if (!m_selectRow->step())
        return std::nullopt;
    Row row;
    row.revision = m_selectRow->int64(0);
    row.exists = !m_selectRow->isNull(1);
    try {
        if (row.exists) {
            const QByteArrayView encoded = m_selectRow->blob(1);
            row.data = ValueCodec::decode(encoded);
            m_decodedWhole.fetch_add(1, std::memory_order_relaxed);
            m_decoded.keep(path, row.revision, *row.data, encoded.size());
        } else {
            m_decoded.forget(path);
        }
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

QList<DocumentSnapshot> SqliteEngine::runQuery(const QueryMatcher &matcher)
{
    m_decoded.beginPass();
    const ReadTransaction reading(m_db);
    QList<DocumentSnapshot> docs;
    // A damaged document fails its own reads, but only drops out of query answers.
    const auto take = [this, &docs, &matcher](const QString &path, const std::function<std::optional<Map>()> &read) {
        std::optional<Map> data;
        try {
            data = read();
        } catch (const CloudError &error) {
            if (error.code() != codes::dataLoss)
                throw;
            qCWarning(lcSqliteQuery, "Left out of the answer: %s: %s", qPrintable(path), qPrintable(error.toText()));
            return;
        }
        if (data)
            m_takenWhole.fetch_add(1, std::memory_order_relaxed);
        if (data && matcher.matches(*data))
            docs.append(DocumentSnapshot{path, true, std::move(*data), {}});
    };
    // Every change reaches this connection through the change rows, and a changed document
    // is forgotten: when this snapshot holds no change row not yet read, what is kept is
    // current without a look at its row (a look that costs a walk down the documents).
    const bool keptIsCurrent = latestChange() == m_lastSeq;
    // So are the answers of live listeners (outside the decoded budget: a screen's answer is
    // held by its listener anyway), unless one shows a write not yet on disk.
    std::optional<QHash<QString, const Map *>> held;
    const auto keptOrRead = [&](const QString &path) -> std::optional<Map> {
        if (!keptIsCurrent)
            return currentData(path);
        if (const auto *kept = m_decoded.find(path))
            return kept->data;
        if (!held)
            held = heldByListeners(matcher.query().collectionPath);
        if (const Map *data = held->value(path)) {
            m_takenFromListeners.fetch_add(1, std::memory_order_relaxed);
            return *data;
        }
        return currentData(path);
    };
    const std::optional<int> limit = matcher.query().limit;
    const bool indexed = m_fieldIndex->visitCandidates(
        matcher, [&](const QString &path) { take(path, [&] { return keptOrRead(path); }); },
        [&] { return limit && docs.size() >= *limit; });
    const QSet<QString> fields = matcher.topLevelFields();
    if (!indexed && matcher.query().limit && !fields.isEmpty()) {
        // Ordered and limited (a page of the newest): judged, ordered and cut on the fields the
        // query reads, then only the page is taken whole.
        QList<DocumentSnapshot> reduced;
        m_selectCollection->bind(1, matcher.query().collectionPath);
        try {
            while (m_selectCollection->step()) {
                const QString path = m_selectCollection->text(0);
                try {
                    Map fieldsRead = ValueCodec::decodeFields(m_selectCollection->blob(1), fields);
                    if (matcher.matches(fieldsRead))
                        reduced.append(DocumentSnapshot{path, true, std::move(fieldsRead), {}});
                } catch (const CloudError &error) {
                    if (error.code() != codes::dataLoss)
                        throw;
                }
            }
        } catch (...) {
            m_selectCollection->reset();
            throw;
        }
        matcher.orderAndLimit(reduced);
        for (const auto &picked : std::as_const(reduced))
            take(picked.path, [&] { return keptOrRead(picked.path); });
    } else if (!indexed) {
        // No filter the index can narrow: every document of the collection is a candidate,
        // tried on the fields the query reads before being decoded whole.
        m_selectCollection->bind(1, matcher.query().collectionPath);
        try {
            while (m_selectCollection->step()) {
                const QByteArrayView encoded = m_selectCollection->blob(1);
                take(m_selectCollection->text(0), [&]() -> std::optional<Map> {
                    if (!fields.isEmpty() && !matcher.matches(ValueCodec::decodeFields(encoded, fields)))
                        return std::nullopt;
                    return ValueCodec::decode(encoded);
                });
            }
        } catch (...) {
            m_selectCollection->reset();
            throw;
        }
    }
    matcher.orderAndLimit(docs);
    return docs;
}

QHash<QString, const Map *> SqliteEngine::heldByListeners(const QString &collectionPath) const
{
    QHash<QString, const Map *> held;
    if (!m_listenersCurrent)
        return held;
    for (const auto &state : m_queryListeners) {
        if (state->pendingShown || state->live.matcher().query().collectionPath != collectionPath)
            continue;
        for (const DocumentSnapshot &document : state->live.docs())
            held.insert(document.path, &document.data);
    }
    return held;
}

qint64 SqliteEngine::latestChange()
{
    return m_latestChange->scalar();
}

qint64 SqliteEngine::dataVersion()
{
    return m_dataVersion->scalar();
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
        const QString path = m_selectChanges->text(1);
        m_decoded.forget(path);
        m_listenersCurrent = false;
        changes.paths.insert(path);
        m_lastSeq = seq;
    }
    if (changes.everything)
        m_decoded.clear();
    return changes;
}

void SqliteEngine::syncExternal()
{
    const qint64 version = dataVersion();
    if (version == m_lastDataVersion)
        return;
    exec("BEGIN");
    ChangeSet changes;
    Changed found;
    try {
        changes = absorbChanges();
        // Read in the same snapshot as the change rows. A document that cannot be read
        // leaves each listener to read for itself and report it: the change rows are
        // consumed and will not come again.
        if (!changes.everything) {
            try {
                found = resolve(changes.paths, nullptr);
            } catch (const CloudError &) {
                changes.everything = true;
            }
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_lastDataVersion = version;
    notify(changes, &found, false);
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
    m_decoded.beginPass();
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
    QuerySnapshot snapshot;
    snapshot.docs = runQuery(matcher);
    snapshot.metadata.isFromCache = source == Source::Cache;
    return snapshot;
}

AggregateAnswer SqliteEngine::aggregate(const QueryMatcher &matcher, const AggregateSums &sums)
{
    syncExternal();
    const ReadTransaction reading(m_db);
    const QSet<QString> fields = matcher.topLevelFields() + sums.topLevelFields();
    // Without an order or a limit every match counts: summed as it is read, nothing kept.
    const bool whole = matcher.query().orderBy.isEmpty() && !matcher.query().limit;
    AggregateAnswer answer = sums.empty();
    QList<DocumentSnapshot> reduced;
    const auto judge = [&](const QString &path, QByteArrayView encoded) {
        try {
            Map read = ValueCodec::decodeFields(encoded, fields);
            if (!matcher.matches(read))
                return;
            if (whole)
                sums.add(answer, read);
            else
                reduced.append(DocumentSnapshot{path, true, std::move(read), {}});
        } catch (const CloudError &error) {
            if (error.code() != codes::dataLoss)
                throw;
        }
    };
    const auto scan = [](SqliteStatement &statement, auto &&each) {
        try {
            while (statement.step())
                each();
        } catch (...) {
            statement.reset();
            throw;
        }
        statement.reset();
    };
    const bool indexed = m_fieldIndex->visitCandidates(matcher, [&](const QString &path) {
        m_selectRow->bind(1, path);
        scan(*m_selectRow, [&] {
            if (!m_selectRow->isNull(1))
                judge(path, m_selectRow->blob(1));
        });
    });
    if (!indexed) {
        m_selectCollection->bind(1, matcher.query().collectionPath);
        scan(*m_selectCollection, [&] { judge(m_selectCollection->text(0), m_selectCollection->blob(1)); });
    }
    if (whole)
        return answer;
    matcher.orderAndLimit(reduced);
    return aggregateOf(reduced, sums);
}

std::pair<DocumentSnapshot, qint64> SqliteEngine::readForTransaction(const QString &path)
{
    m_decoded.beginPass();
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
    m_decoded.beginPass();
    for (const auto &w : writes)
        WriteApplier::validate(w, m_checkedValues);
    m_beginImmediate->run();
    ChangeSet absorbed;
    bool pendingShown = false;
    Changed written;
    try {
        absorbed = absorbChanges();
        for (const auto &read : reads) {
            auto row = loadMeta(read.path);
            const qint64 current = row && row->exists ? row->revision : 0;
            if (current != read.revision) {
                exec("ROLLBACK");
                notify(absorbed, nullptr, false);
                return false;
            }
        }
        QStringList order;
        QHash<QString, Row> before = applyWrites(writes, written, order);
        const QHash<QString, qsizetype> encodedSizes = storeWritten(order, before, written);
        // Shown once written but before the disk sync: an answer read again in full
        // (a limited one) sees the write through this connection.
        if (showPending && !order.isEmpty() && hasListeners()) {
            notify(ChangeSet{QSet<QString>(order.cbegin(), order.cend())}, &written, true);
            pendingShown = true;
        }
        m_commit->run();
        if (!order.isEmpty()) {
            m_lastSeq = sqlite3_last_insert_rowid(m_db);
            m_listenersCurrent = false;
        }
        for (const auto &path : std::as_const(order)) {
            if (const auto &data = written[path])
                m_decoded.keep(path, before[path].revision + 1, *data, encodedSizes.value(path));
            else
                m_decoded.forget(path);
        }
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            m_decoded.forget(it.key());
        if (pendingShown) {
            // Listeners saw the write early: show them the state that stayed.
            for (auto it = written.cbegin(); it != written.cend(); ++it)
                absorbed.paths.insert(it.key());
        }
        if (!absorbed.isEmpty())
            notify(absorbed, nullptr, false);
        throw;
    }
    if (hasListeners()) {
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            absorbed.paths.remove(it.key());
        notify(absorbed, nullptr, false);
        // A write shown as pending is already in every answer: only its confirmation is left.
        if (pendingShown) {
            confirmPending(written);
            m_listenersCurrent = true;
        } else {
            notify(ChangeSet{QSet<QString>(written.keyBegin(), written.keyEnd())}, &written, false);
        }
    } else {
        m_listenersCurrent = true; // nobody listens: nothing held is behind
    }
    if (++m_commitsSincePrune >= commitsBetweenPrunes) {
        m_commitsSincePrune = 0;
        pruneChanges();
    }
    return true;
}

QHash<QString, SqliteEngine::Row> SqliteEngine::applyWrites(const QList<Write> &writes, Changed &written,
                                                            QStringList &order)
{
    const Timestamp serverTime = WriteApplier::now();
    QHash<QString, Row> before;
    for (const auto &w : writes) {
        if (!before.contains(w.path)) {
            // A document replaced or deleted outright is not read; one merged or
            // updated is, decoded unless kept decoded (as a transaction's read is).
            const bool needsData = w.kind == Write::Kind::Merge || w.kind == Write::Kind::Update;
            Row row = loadMeta(w.path).value_or(Row{});
            if (needsData && row.exists)
                row.data = currentData(w.path);
            written.insert(w.path, row.data);
            before.insert(w.path, std::move(row));
            order.append(w.path);
        }
        written[w.path] = WriteApplier::apply(written.value(w.path), w, serverTime);
    }
    return before;
}

QHash<QString, qsizetype> SqliteEngine::storeWritten(const QStringList &order, const QHash<QString, Row> &before,
                                                     const Changed &written)
{
    QHash<QString, qsizetype> encodedSizes;
    for (const auto &path : order) {
        const auto &data = written[path];
        const Row &old = before[path];
        const QString collection = collectionOf(path);
        const QList<IndexEntry> entries = data ? IndexKeys::of(*data) : QList<IndexEntry>{};
        const QByteArray encoded = data ? ValueCodec::encode(*data) : QByteArray();
        const QByteArray packed = IndexKeys::pack(entries);
        encodedSizes.insert(path, encoded.size());
        // Entries as last written here are not unpacked again; unchanged ones touch no row.
        if (packed != old.indexKeys) {
            const auto known = m_writtenEntries.constFind(path);
            const bool same = known != m_writtenEntries.cend() && known->packed == old.indexKeys;
            m_fieldIndex->replace(collection, path, same ? known->entries : IndexKeys::unpack(old.indexKeys), entries);
        }
        if (m_writtenEntries.size() >= keptWrittenEntries && !m_writtenEntries.contains(path))
            m_writtenEntries.clear();
        m_writtenEntries.insert(path, WrittenEntries{packed, entries});
        m_upsertRow->bind(1, path)
            .bind(2, collection)
            .bind(3, paths::documentId(path))
            .bind(4, old.revision + 1)
            .bindBlob(5, encoded)
            .bindBlob(6, packed);
        m_upsertRow->run();
        m_insertChange->bind(1, path);
        m_insertChange->run();
    }
    return encodedSizes;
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
    m_documentListeners.insert(id, DocumentListenerState{path});
    try {
        syncExternal();
    } catch (const CloudError &) {
    }
    refreshListener(id);
}

void SqliteEngine::addQueryListener(quint64 id, const QueryMatcher &matcher, bool changesOnly)
{
    auto state = std::make_shared<QueryListenerState>(QueryListenerState{LiveQuery(matcher), std::nullopt});
    if (changesOnly)
        state->changes.emplace(matcher);
    m_queryListeners.insert(id, std::move(state));
    try {
        syncExternal();
    } catch (const CloudError &) {
    }
    refreshListener(id);
    countHeld();
}

void SqliteEngine::removeListener(quint64 id)
{
    m_documentListeners.remove(id);
    m_queryListeners.remove(id);
    countHeld();
}

void SqliteEngine::countHeld()
{
    qint64 held = 0;
    for (const auto &state : std::as_const(m_queryListeners))
        held += state->live.docs().size();
    m_heldByListeners.store(held, std::memory_order_relaxed);
}

SqliteEngine::Changed SqliteEngine::resolve(const QSet<QString> &paths, const Changed *written)
{
    QSet<QString> collections;
    for (const auto &state : std::as_const(m_queryListeners))
        collections.insert(state->live.matcher().query().collectionPath);
    QSet<QString> documents;
    for (const auto &state : std::as_const(m_documentListeners))
        documents.insert(state.path);
    Changed changed;
    for (const auto &path : paths) {
        if (written && written->contains(path))
            changed.insert(path, written->value(path));
        else if (documents.contains(path) || collections.contains(collectionOf(path)))
            changed.insert(path, currentData(path));
    }
    return changed;
}

void SqliteEngine::notify(const ChangeSet &changes, const Changed *written, bool pending)
{
    if (!hasListeners()) {
        m_listenersCurrent = true;
        return;
    }
    if (changes.isEmpty())
        return;
    // Until every listener has applied the changes, their answers are not read for others
    // (a failure leaves them so until the next pass).
    m_listenersCurrent = false;
    notifyListeners(changes, written, pending);
    m_listenersCurrent = true;
    countHeld();
}

void SqliteEngine::notifyListeners(const ChangeSet &changes, const Changed *written, bool pending)
{
    m_decoded.beginPass();
    if (changes.everything) {
        for (const quint64 id : m_documentListeners.keys() + m_queryListeners.keys())
            refreshListener(id);
        return;
    }
    Changed changed;
    try {
        changed = resolve(changes.paths, written);
    } catch (const CloudError &) {
        notify(ChangeSet{{}, true}, nullptr, false);
        return;
    }
    for (const quint64 id : m_documentListeners.keys()) {
        auto it = m_documentListeners.find(id);
        if (it != m_documentListeners.end() && changed.contains(it->path))
            emitDocument(id, *it, changed.value(it->path), pending);
    }
    for (const quint64 id : m_queryListeners.keys()) {
        const auto state = m_queryListeners.value(id);
        if (!state)
            continue;
        if (state->changes) {
            QuerySnapshot heard = state->changes->apply(changed);
            if (!tellsNothing(heard))
                emitChanges(id, *state, std::move(heard), &changed, pending);
            continue;
        }
        try {
            switch (state->live.apply(changed)) {
            case LiveQuery::Outcome::Unchanged: continue;
            case LiveQuery::Outcome::Changed: break;
            case LiveQuery::Outcome::ReadAgain: state->live.reset(runQuery(state->live.matcher())); break;
            }
        } catch (const CloudError &error) {
            removeListener(id);
            m_emit(ListenerEvent{id, error});
            continue;
        }
        emitQuery(id, *state, &changed, pending);
    }
}

void SqliteEngine::confirmPending(const Changed &written)
{
    // The data shown as pending is what was committed: only the metadata changes.
    for (auto it = m_documentListeners.begin(); it != m_documentListeners.end(); ++it) {
        if (it->pendingShown)
            emitDocument(it.key(), *it, written.value(it->path), false);
    }
    for (auto it = m_queryListeners.begin(); it != m_queryListeners.end(); ++it) {
        if (!(*it)->pendingShown)
            continue;
        if ((*it)->changes)
            emitChanges(it.key(), **it, QuerySnapshot{}, nullptr, false);
        else
            emitQuery(it.key(), **it, nullptr, false);
    }
}

void SqliteEngine::refreshListener(quint64 id)
{
    try {
        if (auto doc = m_documentListeners.find(id); doc != m_documentListeners.end()) {
            emitDocument(id, *doc, currentData(doc->path), false);
        } else if (auto query = m_queryListeners.constFind(id); query != m_queryListeners.cend()) {
            const auto state = query.value();
            if (state->changes) {
                emitChanges(id, *state, state->changes->reset(runQuery(state->changes->matcher())), nullptr, false);
                return;
            }
            state->live.reset(runQuery(state->live.matcher()));
            emitQuery(id, *state, nullptr, false);
        }
    } catch (const CloudError &error) {
        removeListener(id);
        m_emit(ListenerEvent{id, error});
    }
}

void SqliteEngine::emitDocument(quint64 id, DocumentListenerState &state, const std::optional<Map> &data, bool pending)
{
    DocumentSnapshot snapshot;
    snapshot.path = state.path;
    snapshot.exists = data.has_value();
    snapshot.data = data.value_or(Map{});
    snapshot.metadata.hasPendingWrites = pending;
    state.pendingShown = pending;
    m_emit(ListenerEvent{id, std::move(snapshot)});
}

void SqliteEngine::emitQuery(quint64 id, QueryListenerState &state, const Changed *written, bool pending)
{
    QuerySnapshot snapshot;
    snapshot.docs = state.live.docs();
    // Pending only when the answer holds a document of the write.
    snapshot.metadata.hasPendingWrites = pending && written && state.live.holdsAny(*written);
    state.pendingShown = snapshot.metadata.hasPendingWrites;
    m_emit(ListenerEvent{id, std::move(snapshot)});
}

void SqliteEngine::emitChanges(quint64 id, QueryListenerState &state, QuerySnapshot changes, const Changed *written,
                               bool pending)
{
    // Pending only when a document of the write is among the changes.
    bool pendingHeard = false;
    if (pending && written) {
        pendingHeard = std::any_of(changes.changedDocs.cbegin(), changes.changedDocs.cend(),
                                   [written](const DocumentSnapshot &d) { return written->contains(d.path); }) ||
                       std::any_of(changes.leftPaths.cbegin(), changes.leftPaths.cend(),
                                   [written](const QString &path) { return written->contains(path); });
    }
    changes.metadata.hasPendingWrites = pendingHeard;
    state.pendingShown = pendingHeard;
    m_emit(ListenerEvent{id, std::move(changes)});
}

} // namespace docdb
