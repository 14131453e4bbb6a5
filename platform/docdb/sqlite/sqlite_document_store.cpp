#include "sqlite_document_store.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/worker_call.h"
#include "platform/docdb/write_applier.h"
#include "sqlite_engine.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace docdb {

SqliteDocumentStore::SqliteDocumentStore(const QString &filePath)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    QObject *context = m_context.get();
    m_engine = std::make_unique<SqliteEngine>(filePath, [this, context](ListenerEvent event) {
        QMetaObject::invokeMethod(
            context, [this, event = std::move(event)] { handle(event); }, Qt::QueuedConnection);
    });
    m_pollTimer.setInterval(pollIntervalMs);
    QObject::connect(&m_pollTimer, &QTimer::timeout, context, [this] { pollTick(); });
}

SqliteDocumentStore::~SqliteDocumentStore()
{
    m_pollTimer.stop();
    m_pool.waitForDone();
    m_context.reset();
    m_engine.reset();
}

template <typename Fn>
auto SqliteDocumentStore::onWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, SqliteEngine &>>
{
    return callOnWorker(m_pool, *m_engine, std::move(fn));
}

void SqliteDocumentStore::postToWorker(std::function<void(SqliteEngine &)> job)
{
    SqliteEngine *engine = m_engine.get();
    m_pool.start([engine, job = std::move(job)] { job(*engine); });
}

QCoro::Task<DocumentSnapshot> SqliteDocumentStore::getDocument(const QString &path, Source source)
{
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

QCoro::Task<void> SqliteDocumentStore::commit(const QList<Write> &writes)
{
    const QList<Write> batch = writes;
    for (const auto &w : batch)
        WriteApplier::validate(w);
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

QCoro::Task<bool> SqliteDocumentStore::commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes)
{
    const QList<ReadVersion> checked = reads;
    const QList<Write> batch = writes;
    for (const auto &w : batch)
        WriteApplier::validate(w);
    auto work = [checked, batch](SqliteEngine &engine) { return engine.commit(checked, batch, false); };
    auto task = onWorker(std::move(work));
    co_return co_await task;
}

ListenerRegistration SqliteDocumentStore::listenDocument(const QString &path, const ListenOptions &options,
                                                         DocumentListener onNext, ErrorListener onError)
{
    const ListenerHub::Id id = m_hub.addDocument(options, std::move(onNext), std::move(onError));
    try {
        paths::documentSegments(path);
    } catch (const CloudError &error) {
        failListener(id, error);
        return registration(id);
    }
    postToWorker([id, path](SqliteEngine &engine) { engine.addDocumentListener(id, path); });
    updatePolling();
    return registration(id);
}

ListenerRegistration SqliteDocumentStore::listenQuery(const Query &query, const ListenOptions &options,
                                                      QueryListener onNext, ErrorListener onError)
{
    const ListenerHub::Id id = m_hub.addQuery(options, std::move(onNext), std::move(onError));
    std::optional<QueryMatcher> matcher;
    try {
        matcher.emplace(query);
    } catch (const CloudError &error) {
        failListener(id, error);
        return registration(id);
    }
    postToWorker([id, matcher = *matcher](SqliteEngine &engine) { engine.addQueryListener(id, matcher); });
    updatePolling();
    return registration(id);
}

ListenerRegistration SqliteDocumentStore::registration(ListenerHub::Id id)
{
    std::weak_ptr<int> alive = m_lifetime;
    return ListenerRegistration([this, alive, id] {
        if (!alive.expired())
            removeListener(id);
    });
}

void SqliteDocumentStore::failListener(ListenerHub::Id id, const CloudError &error)
{
    // Reported from the event loop, like every other delivery.
    QMetaObject::invokeMethod(
        m_context.get(), [this, id, error] { handle(ListenerEvent{id, error}); }, Qt::QueuedConnection);
}

void SqliteDocumentStore::removeListener(ListenerHub::Id id)
{
    if (!m_hub.contains(id))
        return;
    m_hub.remove(id);
    postToWorker([id](SqliteEngine &engine) { engine.removeListener(id); });
    updatePolling();
}

void SqliteDocumentStore::handle(const ListenerEvent &event)
{
    if (const auto *doc = std::get_if<DocumentSnapshot>(&event.payload)) {
        m_hub.deliver(event.listenerId, *doc);
    } else if (const auto *query = std::get_if<QuerySnapshot>(&event.payload)) {
        m_hub.deliver(event.listenerId, *query);
    } else if (m_hub.contains(event.listenerId)) {
        const quint64 id = event.listenerId;
        postToWorker([id](SqliteEngine &engine) { engine.removeListener(id); });
        m_hub.deliverError(id, std::get<CloudError>(event.payload));
        updatePolling();
    }
}

void SqliteDocumentStore::updatePolling()
{
    if (m_hub.isEmpty())
        m_pollTimer.stop();
    else if (!m_pollTimer.isActive())
        m_pollTimer.start();
}

void SqliteDocumentStore::pollTick()
{
    if (m_pollInFlight)
        return;
    m_pollInFlight = true;
    QObject *context = m_context.get();
    postToWorker([this, context](SqliteEngine &engine) {
        engine.poll();
        QMetaObject::invokeMethod(context, [this] { m_pollInFlight = false; }, Qt::QueuedConnection);
    });
}

} // namespace docdb
