#include "postgres_engine.h"

#include "json_value_codec.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/write_applier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>

namespace docdb {

namespace {

Q_LOGGING_CATEGORY(lcPostgres, "orvanel.docdb.postgres")

constexpr int maxBackoffMs = 5000;
// A plain write meeting a concurrent insert of the same new document is simply sent again.
constexpr int plainCommitAttempts = 5;
// Connections tried after a commit's answer was lost, before the commit is queued (plain
// writes) or reported of unknown outcome (transactions).
constexpr int lostAnswerAttempts = 3;

QString newCommitId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray jsonList(const QStringList &items)
{
    return QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact);
}

QString collectionOf(const QString &path)
{
    return paths::parentCollection(path);
}

CloudError offlineError()
{
    return CloudError::store(codes::unavailable, QStringLiteral("The PostgreSQL server cannot be reached: the device is offline."));
}

// The equality filters on plain top-level values of a query, as a map the server's rows
// must contain; nothing when the query has none.
std::optional<Map> serverNarrowing(const Query &query)
{
    Map narrowing;
    for (const auto &filter : query.filters) {
        if (filter.op != FilterOp::Equal || filter.field.contains(QLatin1Char('.'))
            || filter.field.startsWith(QLatin1Char('$')) || narrowing.contains(filter.field))
            continue;
        const Value &value = filter.value;
        const bool plain = value.isBool() || value.isInteger()
            || (value.isString() && !value.toString().contains(QChar(u'\0')));
        if (plain)
            narrowing.insert(filter.field, value);
    }
    if (narrowing.isEmpty())
        return std::nullopt;
    return narrowing;
}

// A document as the server stores it; nullopt, with a warning, when it is damaged: it then
// drops out of the answers instead of failing every query of its collection.
std::optional<Map> decodeOrSkip(const QString &path, QByteArrayView json)
{
    try {
        return JsonValueCodec::decode(json);
    } catch (const CloudError &error) {
        qCWarning(lcPostgres, "Left out of the answer: %s: %s", qPrintable(path), qPrintable(error.toText()));
        return std::nullopt;
    }
}

} // namespace

PostgresEngine::PostgresEngine(QByteArray connectionString, QString schema, const QString &cacheFile, Emit emitter)
    : m_pg(std::move(connectionString), schema), m_schema(std::move(schema)), m_cache(cacheFile),
      m_emit(std::move(emitter))
{
    m_lastSeq = m_cache.lastSequence();
    m_sequenceKnown = m_lastSeq > 0;
    loadPending();
    m_nextAttempt = QDeadlineTimer(0);
}

QByteArray PostgresEngine::channel() const
{
    return (m_schema + QStringLiteral("_changes")).toUtf8();
}

void PostgresEngine::loadPending()
{
    m_pendingPaths.clear();
    const auto batches = m_cache.pending();
    m_pendingBatches = int(batches.size());
    for (const auto &batch : batches) {
        for (const auto &w : batch.writes)
            ++m_pendingPaths[w.path];
    }
}

bool PostgresEngine::ensureOnline(bool force)
{
    if (m_pg.isConnected())
        return true;
    if (!force && !m_nextAttempt.hasExpired())
        return false;
    try {
        m_pg.connect();
        if (!m_schemaReady)
            ensureSchema();
    } catch (const CloudError &error) {
        if (error.code() != codes::unavailable) {
            m_pg.disconnect();
            qCWarning(lcPostgres, "%s", qPrintable(error.toText()));
        }
        goOffline();
        return false;
    }
    m_backoffMs = 0;
    const bool cameBack = !m_online;
    m_online = true;
    if (cameBack) {
        try {
            if (!m_sequenceKnown) {
                // A new cache knows nothing that could be stale: start from the present, once.
                // Position 0 on an empty change log is a position too: what follows is read.
                m_lastSeq = m_pg.exec("SELECT coalesce(max(seq), 0) FROM changes").int64(0, 0);
                m_cache.setLastSequence(m_lastSeq);
                m_sequenceKnown = true;
            }
            flushQueue();
            if (m_pg.isConnected())
                catchUp();
        } catch (const CloudError &error) {
            if (error.code() != codes::unavailable)
                qCWarning(lcPostgres, "%s", qPrintable(error.toText()));
        }
        if (!m_pg.isConnected()) {
            goOffline();
            return false;
        }
        notifyAll();
    }
    return true;
}

void PostgresEngine::goOffline()
{
    m_pg.disconnect();
    m_backoffMs = m_backoffMs == 0 ? 100 : std::min(m_backoffMs * 2, maxBackoffMs);
    m_nextAttempt = QDeadlineTimer(m_backoffMs);
    if (m_online) {
        m_online = false;
        // Listeners go on from the cache, and say so.
        notifyAll();
    }
}

template <typename Fn>
PostgresEngine::Attempt PostgresEngine::tryOnline(Fn fn)
{
    if (!ensureOnline(false))
        return Attempt::Offline;
    try {
        fn();
        return Attempt::Done;
    } catch (const CloudError &error) {
        if (error.code() != codes::unavailable || m_pg.isConnected())
            throw;
        return Attempt::Lost;
    }
}

template <typename Fn>
bool PostgresEngine::whileOnline(Fn fn)
{
    switch (tryOnline(fn)) {
    case Attempt::Done: return true;
    case Attempt::Lost: goOffline(); break;
    case Attempt::Offline: break;
    }
    return false;
}

template <typename Fn>
bool PostgresEngine::fromServer(Source source, Fn fn)
{
    try {
        if (whileOnline(fn))
            return true;
    } catch (const CloudError &error) {
        // A default read answers from the cache whenever the server could not.
        if (source == Source::Server || !isCacheFallbackCode(error.code()))
            throw;
        return false;
    }
    if (source == Source::Server)
        throw offlineError();
    return false;
}

void PostgresEngine::ensureSchema()
{
    const QByteArray s = m_pg.quotedSchema();
    const QByteArray last = s + ".applied_writes";
    if (!m_pg.exec("SELECT to_regclass($1) IS NULL", {last}).bytes(0, 0).startsWith('t')) {
        m_schemaReady = true;
        return;
    }
    // The identifier was checked to be a plain lower-case name; it cannot be a bound parameter.
    const QByteArray ddl = "CREATE SCHEMA IF NOT EXISTS " + s + ";"
        "CREATE TABLE IF NOT EXISTS " + s + ".documents (path text PRIMARY KEY, collection text NOT NULL,"
        " doc_id text NOT NULL, revision bigint NOT NULL, data jsonb);"
        "CREATE INDEX IF NOT EXISTS documents_by_collection ON " + s + ".documents (collection);"
        "CREATE TABLE IF NOT EXISTS " + s + ".changes (seq bigserial PRIMARY KEY, path text NOT NULL);"
        "CREATE TABLE IF NOT EXISTS " + s + ".applied_writes (id text PRIMARY KEY,"
        " applied_at timestamptz NOT NULL DEFAULT clock_timestamp());";
    m_pg.transaction([&] {
        m_pg.exec("SELECT pg_advisory_xact_lock(hashtext($1))", {QByteArray("orvanel_docdb_schema")});
        m_pg.execScript(ddl);
    });
    m_schemaReady = true;
}

std::optional<PostgresEngine::ServerRow> PostgresEngine::fetchRow(const QString &path)
{
    const PgResult result = m_pg.exec("SELECT revision, data::text FROM documents WHERE path = $1", {path.toUtf8()});
    if (result.rows() == 0)
        return std::nullopt;
    ServerRow row;
    row.revision = result.int64(0, 0);
    if (!result.isNull(0, 1))
        row.data = JsonValueCodec::decode(result.bytes(0, 1));
    return row;
}

void PostgresEngine::storeFromServer(const QString &path, const std::optional<Map> &data)
{
    // A document with writes still queued keeps the device's own view until they are sent.
    if (!m_pendingPaths.contains(path))
        m_cache.put(path, data);
}

bool PostgresEngine::isRelevant(const QString &path)
{
    for (const auto &listened : std::as_const(m_documentListeners)) {
        if (listened == path)
            return true;
    }
    const QString collection = collectionOf(path);
    for (const auto &matcher : std::as_const(m_queryListeners)) {
        if (matcher->query().collectionPath == collection)
            return true;
    }
    return m_cache.document(path).has_value();
}

DocumentSnapshot PostgresEngine::getDocument(const QString &path, Source source)
{
    if (source != Source::Cache) {
        const bool fetched = fromServer(source, [&] {
            const auto row = fetchRow(path);
            storeFromServer(path, row ? row->data : std::nullopt);
        });
        if (fetched)
            return evaluateDocument(path, nullptr);
    }
    const auto known = m_cache.document(path);
    if (!known)
        throw CloudError::store(codes::unavailable, QStringLiteral("Failed to get document from cache: %1").arg(path));
    DocumentSnapshot snapshot = evaluateDocument(path, nullptr);
    snapshot.metadata.isFromCache = true;
    return snapshot;
}

void PostgresEngine::refreshCollection(const QueryMatcher &matcher)
{
    const QString &collectionPath = matcher.query().collectionPath;
    // The server sends only the documents that can match: equality on plain top-level values
    // narrows the rows there (a document stored under the "$map" wrapper is always sent).
    const std::optional<Map> narrowing = serverNarrowing(matcher.query());
    QList<PgParam> params{collectionPath.toUtf8()};
    if (narrowing)
        params.append(JsonValueCodec::encode(*narrowing));
    const PgResult result = m_pg.exec(narrowing ? "SELECT path, data::text FROM documents WHERE collection = $1"
                                                  " AND data IS NOT NULL AND (data @> $2::jsonb OR data ? '$map')"
                                                : "SELECT path, data::text FROM documents WHERE collection = $1"
                                                  " AND data IS NOT NULL",
                                      params);
    // nullopt: damaged, left out of every answer.
    QHash<QString, std::optional<Map>> current;
    for (int i = 0; i < result.rows(); ++i) {
        const QString path = result.text(i, 0);
        current.insert(path, decodeOrSkip(path, result.bytes(i, 1)));
    }
    // A known document the answer left out is gone, or no longer matches: read it again when
    // the rows were narrowed, forget it otherwise.
    const auto known = m_cache.collectionFields(collectionPath, matcher.topLevelFields());
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (!it.value() || current.contains(it.key()) || (narrowing && !matcher.matches(*it.value())))
            continue;
        if (!narrowing) {
            storeFromServer(it.key(), std::nullopt);
            continue;
        }
        const PgResult row = m_pg.exec("SELECT data::text FROM documents WHERE path = $1", {it.key().toUtf8()});
        storeFromServer(it.key(), row.rows() == 0 || row.isNull(0, 0) ? std::nullopt : decodeOrSkip(it.key(), row.bytes(0, 0)));
    }
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        storeFromServer(it.key(), it.value());
}

QuerySnapshot PostgresEngine::getQuery(const QueryMatcher &matcher, Source source)
{
    if (source != Source::Cache) {
        if (fromServer(source, [&] { refreshCollection(matcher); }))
            return evaluateQuery(matcher, nullptr);
    }
    QuerySnapshot snapshot = evaluateQuery(matcher, nullptr);
    snapshot.metadata.isFromCache = true;
    return snapshot;
}

std::pair<DocumentSnapshot, qint64> PostgresEngine::readForTransaction(const QString &path)
{
    std::optional<ServerRow> row;
    if (!whileOnline([&] { row = fetchRow(path); }))
        throw offlineError();
    storeFromServer(path, row ? row->data : std::nullopt);
    DocumentSnapshot snapshot;
    snapshot.path = path;
    const bool exists = row && row->data;
    snapshot.exists = exists;
    if (exists)
        snapshot.data = *row->data;
    // A deleted document keeps its revision count on the server, so that a
    // re-creation still looks changed.
    return {snapshot, exists ? row->revision : 0};
}

QHash<QString, PostgresEngine::ServerRow> PostgresEngine::lockRows(const QStringList &paths)
{
    // Locked in path order so that two commits never wait on each other in a circle.
    const PgResult result = m_pg.exec(
        "SELECT path, revision, data::text FROM documents WHERE path IN (SELECT jsonb_array_elements_text($1::jsonb))"
        " ORDER BY path FOR UPDATE",
        {jsonList(paths)});
    QHash<QString, ServerRow> rows;
    for (int i = 0; i < result.rows(); ++i) {
        ServerRow row;
        row.revision = result.int64(i, 1);
        if (!result.isNull(i, 2))
            row.data = JsonValueCodec::decode(result.bytes(i, 2));
        rows.insert(result.text(i, 0), row);
    }
    return rows;
}

std::optional<PostgresEngine::Overlay> PostgresEngine::commitOnServer(const QList<ReadVersion> &reads,
                                                                      const QList<Write> &writes,
                                                                      const QString &commitId, bool showPending)
{
    QStringList order;
    for (const auto &w : writes) {
        if (!order.contains(w.path))
            order.append(w.path);
    }
    QStringList locked = order;
    for (const auto &r : reads) {
        if (!locked.contains(r.path))
            locked.append(r.path);
    }
    Overlay overlay;
    bool pendingShown = false;
    m_pg.exec("BEGIN");
    try {
        // First, so that a commit whose answer was lost holds its id from its first statement:
        // a later attempt with the same id waits here for it to end.
        const PgResult claimed = m_pg.exec("INSERT INTO applied_writes(id) VALUES ($1) ON CONFLICT DO NOTHING",
                                           {commitId.toUtf8()});
        if (claimed.affectedRows() == 0) {
            // Applied before, and the answer was lost with the connection.
            m_pg.exec("ROLLBACK");
            return currentRows(order);
        }
        const auto rows = lockRows(locked);
        for (const auto &read : reads) {
            const auto it = rows.constFind(read.path);
            const qint64 current = it != rows.cend() && it->data ? it->revision : 0;
            if (current != read.revision) {
                m_pg.exec("ROLLBACK");
                return std::nullopt;
            }
        }
        // The server's clock, so that every device stamps alike.
        const Timestamp serverTime{
            m_pg.exec("SELECT (extract(epoch FROM clock_timestamp()) * 1000000)::bigint").int64(0, 0)};
        for (const auto &w : writes) {
            if (!overlay.contains(w.path)) {
                const auto it = rows.constFind(w.path);
                overlay.insert(w.path, it != rows.cend() ? it->data : std::nullopt);
            }
            overlay[w.path] = WriteApplier::apply(overlay.value(w.path), w, serverTime);
        }
        if (showPending && !order.isEmpty()) {
            notify(QSet<QString>(order.cbegin(), order.cend()), &overlay, true);
            pendingShown = true;
        }
        for (const auto &path : std::as_const(order)) {
            const auto &data = overlay[path];
            const PgParam json = data ? PgParam(JsonValueCodec::encode(*data)) : PgParam();
            const auto it = rows.constFind(path);
            if (it != rows.cend()) {
                m_pg.exec("UPDATE documents SET revision = $2, data = $3::jsonb WHERE path = $1",
                          {path.toUtf8(), QByteArray::number(it->revision + 1), json});
                continue;
            }
            const PgResult inserted = m_pg.exec(
                "INSERT INTO documents(path, collection, doc_id, revision, data) VALUES ($1, $2, $3, 1, $4::jsonb)"
                " ON CONFLICT (path) DO NOTHING",
                {path.toUtf8(), collectionOf(path).toUtf8(), paths::documentId(path).toUtf8(), json});
            if (inserted.affectedRows() == 0) {
                // Another device created it meanwhile: what we based the write on is stale.
                m_pg.exec("ROLLBACK");
                if (pendingShown)
                    notify(QSet<QString>(order.cbegin(), order.cend()), nullptr, false);
                return std::nullopt;
            }
        }
        if (!order.isEmpty()) {
            // Change numbers are handed out in commit order: a number taken by a transaction
            // that commits after a later one would fall behind every reader that has already
            // moved past it, and its change would never reach their listeners. The lock is
            // held only for this last statement and the commit.
            m_pg.exec("SELECT pg_advisory_xact_lock(hashtext($1))", {channel()});
            // The doorbell carries the last sequence; listeners re-read from there.
            m_pg.exec("WITH added AS (INSERT INTO changes(path) SELECT jsonb_array_elements_text($1::jsonb) RETURNING seq)"
                      " SELECT pg_notify($2, max(seq)::text) FROM added",
                      {jsonList(order), channel()});
        }
        m_pg.exec("COMMIT");
    } catch (...) {
        m_pg.rollbackQuietly();
        if (pendingShown)
            notify(QSet<QString>(order.cbegin(), order.cend()), nullptr, false);
        throw;
    }
    return overlay;
}

PostgresEngine::Overlay PostgresEngine::commitPlain(const QList<Write> &writes, const QString &commitId, bool showPending)
{
    for (int attempt = 1;; ++attempt) {
        auto overlay = commitOnServer({}, writes, commitId, showPending);
        if (overlay)
            return *overlay;
        if (attempt == plainCommitAttempts)
            throw CloudError::store(codes::aborted, QStringLiteral("The write met concurrent changes too many times."));
    }
}

PostgresEngine::Overlay PostgresEngine::currentRows(const QStringList &paths)
{
    Overlay overlay;
    for (const auto &path : paths) {
        const auto row = fetchRow(path);
        overlay.insert(path, row ? row->data : std::nullopt);
    }
    return overlay;
}

std::optional<bool> PostgresEngine::wasApplied(const QString &commitId)
{
    for (int attempt = 1; attempt <= lostAnswerAttempts; ++attempt) {
        if (!ensureOnline(true))
            return std::nullopt;
        bool applied = false;
        // Claiming the id waits for a commit still holding it. Rolled back, so that the question
        // can be asked again when its own answer is lost; a commit not holding the id by now
        // never will, since its statements go one at a time.
        const Attempt asked = tryOnline([&] {
            m_pg.exec("BEGIN");
            try {
                applied = m_pg.exec("INSERT INTO applied_writes(id) VALUES ($1) ON CONFLICT DO NOTHING", {commitId.toUtf8()})
                              .affectedRows()
                    == 0;
            } catch (...) {
                m_pg.rollbackQuietly();
                throw;
            }
            m_pg.exec("ROLLBACK");
        });
        if (asked == Attempt::Done)
            return applied;
    }
    goOffline();
    return std::nullopt;
}

bool PostgresEngine::commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes)
{
    for (const auto &w : writes)
        WriteApplier::validate(w);
    const QString commitId = newCommitId();
    std::optional<Overlay> overlay;
    // Transactions need the server's revisions: none while offline.
    const Attempt sent = tryOnline([&] { overlay = commitOnServer(reads, writes, commitId, false); });
    if (sent == Attempt::Offline)
        throw offlineError();
    if (sent == Attempt::Lost) {
        const std::optional<bool> applied = wasApplied(commitId);
        if (!applied)
            throw CloudError::store(codes::unknown,
                                    QStringLiteral("The connection to the PostgreSQL server broke while the transaction "
                                                   "was committed, and whether it was applied cannot be told."));
        if (!*applied)
            throw CloudError::store(codes::unavailable,
                                    QStringLiteral("The connection to the PostgreSQL server broke: the transaction was not applied."));
        QStringList paths;
        for (const auto &w : writes)
            paths.append(w.path);
        paths.removeDuplicates();
        overlay = currentRows(paths);
    }
    if (!overlay)
        return false;
    for (auto it = overlay->cbegin(); it != overlay->cend(); ++it)
        storeFromServer(it.key(), it.value());
    notify(QSet<QString>(overlay->keyBegin(), overlay->keyEnd()), nullptr, false);
    return true;
}

void PostgresEngine::commit(const QList<Write> &writes)
{
    for (const auto &w : writes)
        WriteApplier::validate(w);
    if (writes.isEmpty())
        return;
    // The id stays with the writes through every attempt and in the queue.
    const QString commitId = newCommitId();
    // Earlier queued writes go first, so that the server sees every write in order.
    if (m_pendingBatches > 0)
        ensureOnline(false);
    for (int attempt = 1; m_pendingBatches == 0; ++attempt) {
        Overlay overlay;
        const Attempt sent = tryOnline([&] { overlay = commitPlain(writes, commitId, true); });
        if (sent == Attempt::Done) {
            for (auto it = overlay.cbegin(); it != overlay.cend(); ++it)
                storeFromServer(it.key(), it.value());
            notify(QSet<QString>(overlay.keyBegin(), overlay.keyEnd()), nullptr, false);
            return;
        }
        if (sent == Attempt::Offline)
            break;
        // The answer was lost, perhaps after the server applied the writes. Sent again on a new
        // connection under the same id, they are applied once: the server knows the id if it has them.
        if (attempt == lostAnswerAttempts) {
            goOffline();
            break;
        }
        if (!ensureOnline(true))
            break;
    }
    queueOffline(writes, commitId);
}

void PostgresEngine::queueOffline(const QList<Write> &writes, const QString &commitId)
{
    // The device's own view: what it knows, with the writes applied on top.
    // A document it never saw stays unknown for an update, whose outcome only the server knows.
    QHash<QString, LocalCache::Known> views;
    const Timestamp now = WriteApplier::now();
    for (const auto &w : writes) {
        if (!views.contains(w.path))
            views.insert(w.path, m_cache.document(w.path));
        LocalCache::Known &view = views[w.path];
        if (!view && w.kind == Write::Kind::Update)
            continue;
        view = LocalCache::Known(WriteApplier::apply(view ? *view : std::nullopt, w, now));
    }
    Overlay known;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        if (it.value())
            known.insert(it.key(), *it.value());
    }
    m_cache.enqueue(commitId, writes, known);
    ++m_pendingBatches;
    for (const auto &w : writes)
        ++m_pendingPaths[w.path];
    notify(QSet<QString>(views.keyBegin(), views.keyEnd()), nullptr, false);
}

void PostgresEngine::flushQueue()
{
    if (m_pendingBatches == 0)
        return;
    QSet<QString> touched;
    for (const auto &batch : m_cache.pending()) {
        try {
            commitPlain(batch.writes, batch.writeId, false);
        } catch (const CloudError &error) {
            if (error.code() == codes::unavailable && !m_pg.isConnected())
                throw;
            // Refused for good (the document was deleted meanwhile ...): the server's state wins.
            qCWarning(lcPostgres, "A queued write was refused by the server: %s", qPrintable(error.toText()));
        }
        m_cache.dequeue(batch.seq);
        --m_pendingBatches;
        for (const auto &w : batch.writes) {
            touched.insert(w.path);
            if (--m_pendingPaths[w.path] <= 0)
                m_pendingPaths.remove(w.path);
        }
    }
    for (const auto &path : std::as_const(touched)) {
        const auto row = fetchRow(path);
        storeFromServer(path, row ? row->data : std::nullopt);
    }
    notify(touched, nullptr, false);
}

void PostgresEngine::catchUp()
{
    if (m_sequenceKnown) {
        // Changes kept on the server start after ours: the ones in between were pruned
        // while this device was away, so what it follows is read again whole.
        const qint64 oldest = m_pg.exec("SELECT coalesce(min(seq), 0) FROM changes").int64(0, 0);
        if (oldest > m_lastSeq + 1)
            refreshFollowed();
    }
    const PgResult result = m_pg.exec(
        "SELECT c.seq, c.path, d.data::text, d.path IS NOT NULL FROM changes c LEFT JOIN documents d ON d.path = c.path"
        " WHERE c.seq > $1 ORDER BY c.seq",
        {QByteArray::number(m_lastSeq)});
    QSet<QString> changed;
    for (int i = 0; i < result.rows(); ++i) {
        const QString path = result.text(i, 1);
        m_lastSeq = std::max(m_lastSeq, result.int64(i, 0));
        if (changed.contains(path) || !isRelevant(path))
            continue;
        changed.insert(path);
        storeFromServer(path, result.isNull(i, 2) ? std::nullopt : decodeOrSkip(path, result.bytes(i, 2)));
    }
    if (result.rows() > 0)
        m_cache.setLastSequence(m_lastSeq);
    notify(changed, nullptr, false);
}

void PostgresEngine::refreshFollowed()
{
    for (const auto &path : std::as_const(m_documentListeners)) {
        const auto row = fetchRow(path);
        storeFromServer(path, row ? row->data : std::nullopt);
    }
    for (const auto &matcher : std::as_const(m_queryListeners))
        refreshCollection(*matcher);
    notifyAll();
}

void PostgresEngine::sync()
{
    // A probe: a broken connection shows here, and listeners learn they are on the cache.
    if (!ensureOnline(true))
        return;
    try {
        flushQueue();
        catchUp();
    } catch (const CloudError &error) {
        if (error.code() != codes::unavailable)
            qCWarning(lcPostgres, "%s", qPrintable(error.toText()));
        if (!m_pg.isConnected())
            goOffline();
    }
}

void PostgresEngine::addDocumentListener(quint64 id, const QString &path)
{
    m_documentListeners.insert(id, path);
    try {
        whileOnline([&] {
            const auto row = fetchRow(path);
            storeFromServer(path, row ? row->data : std::nullopt);
        });
    } catch (const CloudError &error) {
        m_documentListeners.remove(id);
        m_emit(ListenerEvent{id, error});
        return;
    }
    evaluateListener(id, nullptr, false);
}

void PostgresEngine::addQueryListener(quint64 id, const QueryMatcher &matcher)
{
    m_queryListeners.insert(id, std::make_shared<QueryMatcher>(matcher));
    try {
        whileOnline([&] { refreshCollection(matcher); });
    } catch (const CloudError &error) {
        m_queryListeners.remove(id);
        m_emit(ListenerEvent{id, error});
        return;
    }
    evaluateListener(id, nullptr, false);
}

void PostgresEngine::removeListener(quint64 id)
{
    m_documentListeners.remove(id);
    m_queryListeners.remove(id);
}

void PostgresEngine::notifyAll()
{
    const QList<quint64> ids = m_documentListeners.keys() + m_queryListeners.keys();
    for (quint64 id : ids)
        evaluateListener(id, nullptr, false);
}

void PostgresEngine::notify(const QSet<QString> &paths, const Overlay *overlay, bool pending)
{
    if (paths.isEmpty())
        return;
    QSet<QString> collections;
    for (const auto &path : paths)
        collections.insert(collectionOf(path));
    QList<quint64> affected;
    for (auto it = m_documentListeners.cbegin(); it != m_documentListeners.cend(); ++it) {
        if (paths.contains(it.value()))
            affected.append(it.key());
    }
    for (auto it = m_queryListeners.cbegin(); it != m_queryListeners.cend(); ++it) {
        if (collections.contains(it.value()->query().collectionPath))
            affected.append(it.key());
    }
    for (quint64 id : affected)
        evaluateListener(id, overlay, pending);
}

void PostgresEngine::evaluateListener(quint64 id, const Overlay *overlay, bool pending)
{
    try {
        if (auto doc = m_documentListeners.constFind(id); doc != m_documentListeners.cend()) {
            DocumentSnapshot snapshot = evaluateDocument(doc.value(), overlay);
            snapshot.metadata.hasPendingWrites = snapshot.metadata.hasPendingWrites || pending;
            m_emit(ListenerEvent{id, std::move(snapshot)});
        } else if (auto query = m_queryListeners.constFind(id); query != m_queryListeners.cend()) {
            const auto matcher = query.value();
            QuerySnapshot snapshot = evaluateQuery(*matcher, overlay);
            // Pending only when the answer holds a document of the write.
            snapshot.metadata.hasPendingWrites = snapshot.metadata.hasPendingWrites
                || (pending && overlay
                    && std::any_of(snapshot.docs.cbegin(), snapshot.docs.cend(),
                                   [overlay](const DocumentSnapshot &d) { return overlay->contains(d.path); }));
            m_emit(ListenerEvent{id, std::move(snapshot)});
        }
    } catch (const CloudError &error) {
        removeListener(id);
        m_emit(ListenerEvent{id, error});
    }
}

DocumentSnapshot PostgresEngine::evaluateDocument(const QString &path, const Overlay *overlay)
{
    DocumentSnapshot snapshot;
    snapshot.path = path;
    std::optional<Map> data;
    if (overlay && overlay->contains(path))
        data = overlay->value(path);
    else if (auto known = m_cache.document(path))
        data = *known;
    snapshot.exists = data.has_value();
    snapshot.data = data.value_or(Map{});
    snapshot.metadata.hasPendingWrites = m_pendingPaths.contains(path);
    snapshot.metadata.isFromCache = !m_online;
    return snapshot;
}

QuerySnapshot PostgresEngine::evaluateQuery(const QueryMatcher &matcher, const Overlay *overlay)
{
    const QString &collectionPath = matcher.query().collectionPath;
    Overlay replaced;
    if (overlay) {
        for (auto it = overlay->cbegin(); it != overlay->cend(); ++it) {
            if (collectionOf(it.key()) == collectionPath)
                replaced.insert(it.key(), it.value());
        }
    }
    const auto &kept = m_cache.collectionFields(collectionPath, matcher.topLevelFields());
    QuerySnapshot snapshot;
    snapshot.docs = answerQuery(matcher, kept, replaced, [this](const QString &path) {
        const auto known = m_cache.document(path);
        return known ? *known : std::nullopt;
    });
    snapshot.metadata.hasPendingWrites = std::any_of(snapshot.docs.cbegin(), snapshot.docs.cend(),
                                                     [this](const DocumentSnapshot &d) { return m_pendingPaths.contains(d.path); });
    snapshot.metadata.isFromCache = !m_online;
    return snapshot;
}

} // namespace docdb
