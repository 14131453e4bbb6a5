/*
 * Runs database jobs on a fixed set of threads, each with its own connection, and shares their
 * time between the holders of a PoolShare. Urgent jobs go in one queue; the others are stamped
 * with a start on a virtual clock and wait in an ordinary or a large queue, lowest start first.
 * charge() pushes a share's end forward by what its job cost, so a heavy user's next job sorts
 * behind those of lighter ones. One mutex guards the queues, the clock, the shares and the idle
 * list; jobs run outside it.
 */
#include "database_worker_pool.h"

#include "platform/docdb/french_error_texts.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace server::net {

DatabaseWorker::DatabaseWorker(const QByteArray &databaseUrl, const QString &schema, const QString &authSchema)
    : connection(databaseUrl, QString()), documents(connection, schema), accounts(connection, authSchema)
{
}

DatabaseWorkerPool::DatabaseWorkerPool(QByteArray databaseUrl, QString schema, QString authSchema, int size)
    : m_databaseUrl(std::move(databaseUrl)), m_schema(std::move(schema)), m_authSchema(std::move(authSchema)),
      m_mainThreadContext(std::make_unique<QObject>()), m_size(size)
{
    m_threads.reserve(size_t(size));
    for (int i = 0; i < size; ++i)
        m_threads.emplace_back([this] { runWorker(); });
}

// Jobs still queued are discarded, while one already running is finished, since join() waits for
// it. Each idle worker needs `woken` set too: its wait looks at nothing else.
DatabaseWorkerPool::~DatabaseWorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        clearJobs();
        for (IdleWorker *idle : m_idle) {
            idle->woken = true;
            idle->wake.notify_one();
        }
        m_idle.clear();
    }
    for (std::thread &thread : m_threads)
        thread.join();
}

void DatabaseWorkerPool::post(Priority priority, PoolShare *share, Job job)
{
    IdleWorker *idle = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_refusingJobs)
            return;
        if (priority == Priority::First) {
            m_firstJobs.push_back(std::move(job));
        } else {
            // Never before the clock, so a share gains no credit for time it did not use: at clock
            // 100, a share ending at 130 starts at 130, one ending at 40 starts at 100.
            qint64 start = m_clock;
            if (share) {
                start = std::max(start, share->m_end);
                share->m_start = start;
            }
            // A job's own cost is unknown before it runs, so the last cost charged to the share
            // stands for it.
            const bool large = share && share->m_lastCost >= PoolShare::largeJobCost;
            // Behind those of the same start already waiting.
            (large ? m_largeJobs : m_jobs).emplace(Turn{start, m_posted++}, std::move(job));
        }
        if (!m_idle.empty()) {
            idle = m_idle.back();
            m_idle.pop_back();
            idle->woken = true;
        }
    }
    // Outside the lock, so that the worker does not wake only to wait for it. The worker (and
    // its IdleWorker) lives until the pool is destroyed.
    if (idle)
        idle->wake.notify_one();
}

void DatabaseWorkerPool::charge(PoolShare &share, qint64 cost)
{
    std::lock_guard lock(m_mutex);
    share.m_lastCost = std::max<qint64>(0, cost);
    // A start of 130 and a cost of 50 give an end of 180, the earliest start of the share's next
    // job. The end never moves back.
    share.m_end = std::max(share.m_end, share.m_start + share.m_lastCost);
    m_latestEnd = std::max(m_latestEnd, share.m_end);
}

void DatabaseWorkerPool::stopTakingJobs()
{
    std::lock_guard lock(m_mutex);
    m_refusingJobs = true;
    clearJobs();
}

bool DatabaseWorkerPool::isIdle()
{
    // Running jobs only: unlike load(), this leaves out those still queued.
    std::lock_guard lock(m_mutex);
    return m_running == 0;
}

int DatabaseWorkerPool::load()
{
    std::lock_guard lock(m_mutex);
    return m_running + int(m_firstJobs.size() + m_jobs.size() + m_largeJobs.size());
}

void DatabaseWorkerPool::deliver(std::function<void()> onMainThread)
{
    // Runs on the thread that built the pool, where the context object was made. Calls still
    // pending when that object is destroyed are dropped.
    QMetaObject::invokeMethod(m_mainThreadContext.get(), std::move(onMainThread), Qt::QueuedConnection);
}

void DatabaseWorkerPool::runWorker()
{
    DatabaseWorker worker(m_databaseUrl, m_schema, m_authSchema);
    IdleWorker idle;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The queue is looked at under the lock before going idle: a job posted while this
        // worker was busy is taken now, one posted later finds it on the idle list.
        while (!m_stopping && !jobWaiting()) {
            idle.woken = false;
            m_idle.push_back(&idle);
            // Whoever sets `woken` has already taken this worker off the idle list, so a spurious
            // wake-up cannot leave it listed twice.
            idle.wake.wait(lock, [&idle] { return idle.woken; });
        }
        if (m_stopping)
            return;
        auto [job, large] = takeJob();
        ++m_running;
        m_runningLarge += large ? 1 : 0;
        lock.unlock();
        job(worker);
        // Destroyed before counting as done: what the job holds is released on this thread,
        // once its outcome is on its way.
        job = nullptr;
        worker.documents.laterReleases().release();
        lock.lock();
        --m_running;
        m_runningLarge -= large ? 1 : 0;
    }
}

bool DatabaseWorkerPool::jobWaiting() const
{
    return !m_firstJobs.empty() || !m_jobs.empty() || (!m_largeJobs.empty() && largeJobMayStart());
}

bool DatabaseWorkerPool::largeJobMayStart() const
{
    // One worker is kept free of large jobs when there are several: at most 3 of 4 run them. A
    // pool of one may still run a large job.
    return m_runningLarge < std::max(1, m_size - 1);
}

// Call with the lock held and jobWaiting() true: with no urgent or ordinary job left, the large
// queue is read without a further check.
std::pair<DatabaseWorkerPool::Job, bool> DatabaseWorkerPool::takeJob()
{
    if (!m_firstJobs.empty()) {
        Job job = std::move(m_firstJobs.front());
        m_firstJobs.pop_front();
        return {std::move(job), false};
    }
    const bool large = m_jobs.empty()
        || (largeJobMayStart() && !m_largeJobs.empty() && m_largeJobs.begin()->first < m_jobs.begin()->first);
    std::map<Turn, Job> &queue = large ? m_largeJobs : m_jobs;
    const auto next = queue.begin();
    m_clock = std::max(m_clock, next->first.first);
    Job job = std::move(next->second);
    queue.erase(next);
    // Nothing waits any more, so past charges stop counting: with the clock at 100 and the latest
    // end at 180, it jumps to 180, and a share ending there starts level with a newcomer.
    if (m_jobs.empty() && m_largeJobs.empty())
        m_clock = std::max(m_clock, m_latestEnd);
    return {std::move(job), large};
}

void DatabaseWorkerPool::clearJobs()
{
    m_firstJobs.clear();
    m_jobs.clear();
    m_largeJobs.clear();
}

docdb::CloudError DatabaseWorkerPool::internalError(const char *what)
{
    qWarning("Erreur interne d'un travail sur la base: %s", what);
    return docdb::CloudError::store(docdb::codes::internal, QStringLiteral("Erreur interne du serveur."));
}

// Replaces the database's own wording with a fixed text for the device, keeping the error code;
// the technical detail goes to the log only. Errors of another kind, or with neither a listed code
// nor the database's name in their message, pass unchanged.
docdb::CloudError DatabaseWorkerPool::forDevices(const docdb::CloudError &error)
{
    namespace codes = docdb::codes;
    const bool databaseWords = error.message().contains(QLatin1String("PostgreSQL"));
    const bool databaseCode = error.code() == codes::unavailable || error.code() == codes::internal
        || error.code() == codes::deadlineExceeded || error.code() == codes::aborted;
    if (error.tag() != docdb::CloudError::store(QString(), QString()).tag() || (!databaseWords && !databaseCode))
        return error;
    qWarning("Echec d'un travail sur la base : %s (detail technique : %s)", qPrintable(docdb::frenchErrorText(error.code())),
             qPrintable(error.toText()));
    if (error.code() == codes::unavailable)
        return docdb::CloudError::store(error.code(), QStringLiteral("Base de donnees du serveur injoignable, reessayez plus tard."));
    if (error.code() == codes::deadlineExceeded)
        return docdb::CloudError::store(error.code(), QStringLiteral("La base de donnees du serveur a tarde a repondre."));
    if (error.code() == codes::aborted)
        return docdb::CloudError::store(error.code(), QStringLiteral("Modifications simultanees, reessayez."));
    if (error.code() == codes::internal)
        return docdb::CloudError::store(error.code(), QStringLiteral("Erreur de la base de donnees du serveur."));
    // Reached by errors recognised by their message alone, whose code is none of the four above.
    return docdb::CloudError::store(error.code(), QStringLiteral("Requete refusee par la base de donnees du serveur."));
}

} // namespace server::net
