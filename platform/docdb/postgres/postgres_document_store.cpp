/*
 * Offers the document store as coroutines and listeners, while one PostgresEngine does the work on
 * a single pool thread. Calls hand the engine a job holding copies of their arguments: onWorker()
 * for those that await an answer, postToWorker() for those that do not. Doorbells from the
 * notification listener and changes of listeners take the second way. Jobs run one at a time, so
 * two of them are never inside the engine together.
 */
#include "postgres_document_store.h"

#include "pg_connection.h"
#include "pg_notification_listener.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/worker_call.h"
#include "platform/docdb/write_applier.h"
#include "postgres_engine.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace docdb {

namespace {

// One cache file per server database and schema, so that a device moved to
// another database never sends its queue there.
QString cacheFile(const PostgresStoreOptions &options)
{
    if (options.cacheFolder.isEmpty())
        return {};
    QByteArray identity = options.schema.toUtf8();
    char *error = nullptr;
    if (PQconninfoOption *parsed = PQconninfoParse(options.connectionString.constData(), &error)) {
        for (PQconninfoOption *o = parsed; o->keyword; ++o) {
            const QByteArray key(o->keyword);
            // The password and options such as time-outs are left out, so changing them keeps the
            // file. PQconninfoParse lists the options in its own order and fills in no defaults:
            // their order in the string does not matter, but leaving host out and writing
            // host=localhost give different files. A string that does not parse leaves just the
            // schema.
            if (o->val && (key == "host" || key == "hostaddr" || key == "port" || key == "dbname" || key == "user"))
                identity += '\n' + key + '=' + o->val;
        }
        PQconninfoFree(parsed);
    }
    PQfreemem(error);
    // 16 hex digits are 64 bits of the hash. Building the name differently would leave an existing
    // cache file behind, with the writes queued in it.
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(options.cacheFolder).filePath(QStringLiteral("docdb_pg_%1.sqlite").arg(QString::fromLatin1(digest)));
}

} // namespace

PostgresDocumentStore::PostgresDocumentStore(PostgresStoreOptions options)
    : m_listeners(StoreListeners::Worker{
          [this](quint64 id, QString path) {
              postToWorker([id, path](PostgresEngine &engine) { engine.addDocumentListener(id, path); });
          },
          [this](quint64 id, QueryMatcher matcher) {
              postToWorker([id, matcher](PostgresEngine &engine) { engine.addQueryListener(id, matcher); });
          },
          [this](quint64 id) { postToWorker([id](PostgresEngine &engine) { engine.removeListener(id); }); },
      })
{
    // An empty schema throws here, though PgConnection itself would take it, and does so before
    // the engine and the listener thread exist.
    PgConnection::checkIdentifier(options.schema);
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    m_engine = std::make_unique<PostgresEngine>(options.connectionString, options.schema, cacheFile(options),
                                                [this](ListenerEvent event) { m_listeners.post(std::move(event)); });
    m_engine->setResponseTimeout(options.responseTimeout);
    // Made last, as its thread may ring at once and requestSync() needs the engine. The kind of
    // event is not looked at: Lost asks for a sync too.
    m_listener = std::make_unique<PgNotificationListener>(
        options.connectionString, m_engine->channel(), [this](PgNotificationListener::Event) { requestSync(); });
}

PostgresDocumentStore::~PostgresDocumentStore()
{
    // The order matters: first no more doorbells, then no more jobs, which may use both the
    // listeners and the engine, then the listeners, and the engine last.
    m_listener.reset();
    m_pool.waitForDone();
    m_listeners.close();
    m_engine.reset();
}

template <typename Fn>
auto PostgresDocumentStore::onWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, PostgresEngine &>>
{
    return callOnWorker(m_pool, *m_engine, std::move(fn));
}

void PostgresDocumentStore::postToWorker(std::function<void(PostgresEngine &)> job)
{
    // A plain pointer is enough, since the destructor drains the pool before it frees the engine.
    PostgresEngine *engine = m_engine.get();
    m_pool.start([engine, job = std::move(job)] {
        try {
            job(*engine);
        } catch (const std::exception &) {
            // Background work reports through listeners; a failure here waits for the next doorbell.
        }
    });
}

void PostgresDocumentStore::requestSync()
{
    // Doorbells that ring while one sync waits are answered by that sync.
    if (m_syncRequested.exchange(true))
        return;
    postToWorker([this](PostgresEngine &engine) {
        // Cleared before the sync, so that a doorbell during it queues another: three rings while
        // one sync waits give that one sync, a ring halfway through gives a second. Clearing it
        // afterwards would lose that ring.
        m_syncRequested = false;
        engine.sync();
    });
}

QCoro::Task<DocumentSnapshot> PostgresDocumentStore::getDocument(const QString &path, Source source)
{
    const QString documentPath = path;
    paths::documentSegments(documentPath);
    auto work = [documentPath, source](PostgresEngine &engine) { return engine.getDocument(documentPath, source); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

QCoro::Task<QuerySnapshot> PostgresDocumentStore::getQuery(const Query &query, Source source)
{
    const QueryMatcher matcher(query);
    auto work = [matcher, source](PostgresEngine &engine) { return engine.getQuery(matcher, source); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

QCoro::Task<void> PostgresDocumentStore::commit(const QList<Write> &writes)
{
    // The job needs its own copy, as the caller's list may be gone by the time it runs. The whole
    // batch is checked before the engine gets any of it, and an exception from here reaches
    // whoever awaits the task.
    const QList<Write> batch = writes;
    for (const auto &w : batch)
        WriteApplier::validate(w);
    auto work = [batch](PostgresEngine &engine) { engine.commit(batch); };
    auto task = onWorker(std::move(work));
    co_await task;
}

QCoro::Task<int> PostgresDocumentStore::pendingWriteCount()
{
    auto work = [](PostgresEngine &engine) { return engine.pendingBatches(); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

QCoro::Task<std::pair<DocumentSnapshot, qint64>> PostgresDocumentStore::readForTransaction(const QString &path)
{
    const QString documentPath = path;
    auto work = [documentPath](PostgresEngine &engine) { return engine.readForTransaction(documentPath); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

QCoro::Task<bool> PostgresDocumentStore::commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes)
{
    const QList<ReadVersion> checked = reads;
    const QList<Write> batch = writes;
    for (const auto &w : batch)
        WriteApplier::validate(w);
    // The reads and the writes go in as one job, so no other job of this store comes between them.
    // One may come between readForTransaction() and this call.
    auto work = [checked, batch](PostgresEngine &engine) { return engine.commitIfUnchanged(checked, batch); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

ListenerRegistration PostgresDocumentStore::listenDocument(const QString &path, const ListenOptions &options,
                                                           DocumentListener onNext, ErrorListener onError)
{
    // Nothing is awaited here: m_listeners reaches the engine through the functions the
    // constructor gave it, which only queue a job.
    return m_listeners.listenDocument(path, options, std::move(onNext), std::move(onError));
}

ListenerRegistration PostgresDocumentStore::listenQuery(const Query &query, const ListenOptions &options,
                                                        QueryListener onNext, ErrorListener onError)
{
    return m_listeners.listenQuery(query, options, std::move(onNext), std::move(onError));
}

} // namespace docdb
