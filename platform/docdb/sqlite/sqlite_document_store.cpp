/*
 * Puts an asynchronous face on a blocking SQLite engine: calls are packed into jobs that copy
 * their arguments and run one at a time on a single worker thread, in the order they were queued.
 * Awaited results come back through onWorker, while listener changes and polls are sent with
 * postToWorker and answer through events that the engine hands to m_listeners. Commits of other
 * processes are found by polling, driven by a steady timer and by changes of the write-ahead log.
 * The polling state is touched on the listeners' context thread, not on the worker.
 */
#include "sqlite_document_store.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/worker_call.h"
#include "sqlite_engine.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace docdb {

SqliteDocumentStore::SqliteDocumentStore(const QString &filePath)
    : m_walPath(filePath + QStringLiteral("-wal"))
    , m_retryTurn(filePath)
    , m_listeners(StoreListeners::Worker{
          [this](quint64 id, QString path) {
              postToWorker([id, path](SqliteEngine &engine) { engine.addDocumentListener(id, path); });
          },
          [this](quint64 id, QueryMatcher matcher, bool changesOnly) {
              postToWorker([id, matcher, changesOnly](SqliteEngine &engine) {
                  engine.addQueryListener(id, matcher, changesOnly);
              });
          },
          [this](quint64 id) { postToWorker([id](SqliteEngine &engine) { engine.removeListener(id); }); },
          [this] { updatePolling(); },
      })
{
    // The engine opens its connection with SQLITE_OPEN_NOMUTEX, so two jobs must not use it at
    // once. One thread also keeps a listener's removal behind its addition.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    m_engine = std::make_unique<SqliteEngine>(filePath,
                                              [this](ListenerEvent event) { m_listeners.post(std::move(event)); });
    m_pollTimer.setInterval(pollIntervalMs);
    QObject::connect(&m_pollTimer, &QTimer::timeout, m_listeners.context(), [this] { pollTick(); });
    QObject::connect(&m_walWatcher, &QFileSystemWatcher::fileChanged, m_listeners.context(), [this] {
        if (m_listeners.isEmpty())
            return;
        pollTick();
        // A burst of 25 polls 2 ms apart covers about 50 ms, one regular poll interval. Another
        // change of the log during the burst starts the count again.
        m_followUps = followUpCount;
        m_followUpTimer.start();
    });
    m_followUpTimer.setInterval(followUpIntervalMs);
    QObject::connect(&m_followUpTimer, &QTimer::timeout, m_listeners.context(), [this] {
        if (--m_followUps <= 0 || m_listeners.isEmpty())
            m_followUpTimer.stop();
        pollTick();
    });
}

qint64 SqliteDocumentStore::documentsTakenWhole() const
{
    // Read on the caller's thread without queueing a job, so a query still running may be counted
    // in part.
    return m_engine->documentsTakenWhole();
}

qint64 SqliteDocumentStore::documentsDecodedWhole() const
{
    return m_engine->documentsDecodedWhole();
}

qint64 SqliteDocumentStore::documentsHeldByListeners() const
{
    return m_engine->documentsHeldByListeners();
}

qint64 SqliteDocumentStore::documentsTakenFromListeners() const
{
    return m_engine->documentsTakenFromListeners();
}

SqliteDocumentStore::~SqliteDocumentStore()
{
    m_pollTimer.stop();
    m_followUpTimer.stop();
    // Queued jobs hold a bare engine pointer and send events to m_listeners, so both must outlive
    // the last job.
    m_pool.waitForDone();
    m_listeners.close();
    m_engine.reset();
}

template <typename Fn>
auto SqliteDocumentStore::onWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, SqliteEngine &>>
{
    return callOnWorker(m_pool, *m_engine, std::move(fn));
}

// Nobody awaits the job, so it has to deal with its own errors: the engine's poll swallows
// CloudError, and a listener that cannot be read gets the error as its event.
void SqliteDocumentStore::postToWorker(std::function<void(SqliteEngine &)> job)
{
    SqliteEngine *engine = m_engine.get();
    m_pool.start([engine, job = std::move(job)] { job(*engine); });
}

QCoro::Task<DocumentSnapshot> SqliteDocumentStore::getDocument(const QString &path, Source source)
{
    // The caller's reference may be gone once the coroutine suspends, so the job gets its own
    // copy; the other calls do the same.
    const QString documentPath = path;
    paths::documentSegments(documentPath);
    auto work = [documentPath, source](SqliteEngine &engine) { return engine.getDocument(documentPath, source); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

QCoro::Task<QuerySnapshot> SqliteDocumentStore::getQuery(const Query &query, Source source)
{
    const QueryMatcher matcher(query);
    auto work = [matcher, source](SqliteEngine &engine) { return engine.getQuery(matcher, source); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

QCoro::Task<AggregateAnswer> SqliteDocumentStore::aggregateSums(const Query &query, const QList<AggregateSum> &sums)
{
    const QueryMatcher matcher(query);
    const AggregateSums judge(query.collectionPath, sums);
    auto work = [matcher, judge](SqliteEngine &engine) { return engine.aggregate(matcher, judge); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

QCoro::Task<void> SqliteDocumentStore::commit(const QList<Write> &writes)
{
    // Checked once, on the worker, before anything is written.
    const QList<Write> batch = writes;
    // With no read versions to compare, the engine cannot answer false, so its result is dropped.
    // The last argument lets listeners see the write as pending before the disk sync.
    auto work = [batch](SqliteEngine &engine) { engine.commit({}, batch, true); };
    auto task = onWorker(std::move(work));
    co_await task;
}

QCoro::Task<std::pair<DocumentSnapshot, qint64>> SqliteDocumentStore::readForTransaction(const QString &path)
{
    const QString documentPath = path;
    auto work = [documentPath](SqliteEngine &engine) { return engine.readForTransaction(documentPath); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

// False means that a document read has another revision now and nothing was written. Read at
// revision 4 and since committed elsewhere as 5, it fails the comparison and the batch is rolled
// back. A missing or deleted document counts as 0 in both the read and the check.
QCoro::Task<bool> SqliteDocumentStore::commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes)
{
    const QList<ReadVersion> checked = reads;
    const QList<Write> batch = writes;
    auto work = [checked, batch](SqliteEngine &engine) { return engine.commit(checked, batch, false); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

QCoro::Task<void> SqliteDocumentStore::waitWhileRetryTurnTaken()
{
    // Waits outside the worker, so database jobs go on running meanwhile.
    return m_retryTurn.waitWhileTaken();
}

QCoro::Task<std::unique_ptr<RetryTurnHold>> SqliteDocumentStore::takeRetryTurn()
{
    // Gives null when the lock file cannot be created or the turn stays taken for maxWaitMs; the
    // caller must be ready to go on without it.
    return m_retryTurn.take();
}

ListenerRegistration SqliteDocumentStore::listenDocument(const QString &path, const ListenOptions &options,
                                                         DocumentListener onNext, ErrorListener onError)
{
    return m_listeners.listenDocument(path, options, std::move(onNext), std::move(onError));
}

ListenerRegistration SqliteDocumentStore::listenQuery(const Query &query, const ListenOptions &options,
                                                      QueryListener onNext, ErrorListener onError)
{
    return m_listeners.listenQuery(query, options, std::move(onNext), std::move(onError));
}

void SqliteDocumentStore::updatePolling()
{
    if (m_listeners.isEmpty()) {
        m_pollTimer.stop();
        if (!m_walWatcher.files().isEmpty())
            m_walWatcher.removePaths(m_walWatcher.files());
    } else if (!m_pollTimer.isActive()) {
        m_pollTimer.start();
        watchWriteAheadLog();
    }
}

// QFileSystemWatcher drops a removed file from files(), so an empty list also means that the old
// log is gone.
void SqliteDocumentStore::watchWriteAheadLog()
{
    // The log is removed when the last connection to the file closes, and a new one is
    // made by the next; a log replaced meanwhile is watched again at the next poll.
    if (m_walWatcher.files().isEmpty() && QFile::exists(m_walPath))
        m_walWatcher.addPath(m_walPath);
}

// Keeps at most one poll queued or running, so that ticks do not pile up behind a long job. Three
// ticks during one poll lead to a single further poll.
void SqliteDocumentStore::pollTick()
{
    if (m_pollInFlight) {
        m_pollAgain = true;
        return;
    }
    m_pollInFlight = true;
    watchWriteAheadLog();
    QObject *context = m_listeners.context();
    postToWorker([this, context](SqliteEngine &engine) {
        engine.poll();
        QMetaObject::invokeMethod(
            context,
            [this] {
                m_pollInFlight = false;
                // The flag is cleared before the next poll starts; left set, it would make each
                // poll call for another.
                if (std::exchange(m_pollAgain, false))
                    pollTick();
            },
            Qt::QueuedConnection);
    });
}

} // namespace docdb
