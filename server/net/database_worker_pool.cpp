#include "database_worker_pool.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace server::net {

DatabaseWorker::DatabaseWorker(const QByteArray &databaseUrl, const QString &schema, const QString &authSchema)
    : connection(databaseUrl, QString()), documents(connection, schema), accounts(connection, authSchema)
{
}

DatabaseWorkerPool::DatabaseWorkerPool(QByteArray databaseUrl, QString schema, QString authSchema, int size)
    : m_databaseUrl(std::move(databaseUrl)), m_schema(std::move(schema)), m_authSchema(std::move(authSchema)),
      m_mainThreadContext(std::make_unique<QObject>())
{
    m_threads.reserve(size_t(size));
    for (int i = 0; i < size; ++i)
        m_threads.emplace_back([this] { runWorker(); });
}

DatabaseWorkerPool::~DatabaseWorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void DatabaseWorkerPool::post(Priority priority, Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_refusingJobs)
            return;
        if (priority == Priority::First)
            m_jobs.push_front(std::move(job));
        else
            m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DatabaseWorkerPool::stopTakingJobs()
{
    std::lock_guard lock(m_mutex);
    m_refusingJobs = true;
    m_jobs.clear();
}

bool DatabaseWorkerPool::isIdle()
{
    std::lock_guard lock(m_mutex);
    return m_running == 0;
}

void DatabaseWorkerPool::deliver(std::function<void()> onMainThread)
{
    QMetaObject::invokeMethod(m_mainThreadContext.get(), std::move(onMainThread), Qt::QueuedConnection);
}

void DatabaseWorkerPool::runWorker()
{
    DatabaseWorker worker(m_databaseUrl, m_schema, m_authSchema);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_running;
        }
        job(worker);
        // Destroyed before counting as done: what the job holds is released on this thread.
        job = nullptr;
        std::lock_guard lock(m_mutex);
        --m_running;
    }
}

docdb::CloudError DatabaseWorkerPool::internalError(const char *what)
{
    qWarning("Erreur interne d'un travail sur la base: %s", what);
    return docdb::CloudError::store(docdb::codes::internal, QStringLiteral("Erreur interne du serveur."));
}

} // namespace server::net
