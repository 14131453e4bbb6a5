#pragma once

#include "server/accounts/account_directory.h"
#include "server/store/document_database.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/postgres/pg_connection.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace server::net {

// What one worker thread owns: its connection and the two databases over it.
struct DatabaseWorker {
    DatabaseWorker(const QByteArray &databaseUrl, const QString &schema, const QString &authSchema);

    docdb::PgConnection connection;
    DocumentDatabase documents;
    AccountDirectory accounts;
};

// Whether a job whose connection broke under it (a database restart) runs once more on a new
// connection. A result type opts out with `static constexpr bool repeatableOnLostConnection = false`.
template <typename T>
constexpr bool repeatableOnLostConnection()
{
    if constexpr (requires { T::repeatableOnLostConnection; })
        return T::repeatableOnLostConnection;
    else
        return true;
}

// The value of a job, or the error it failed with.
template <typename T>
struct WorkOutcome {
    std::optional<T> value;
    std::optional<docdb::CloudError> error;
};

// What one owner (a device's connection) has taken of a pool while jobs wait: its jobs wait
// behind those of owners that took less, by the cost charged for each (the bytes it read and
// answered), so that a device asking for large documents again and again does not hold up one
// asking for little. Start-time fair queueing: a job starts at the later of the pool's clock
// and the end of its owner's last job; the earliest start runs first. Once no job waits, the
// clock passes every end: what an owner took before counts no more.
// An owner whose last job cost largeJobCost or more, or that has run none yet, has its jobs
// run on all workers but one: the last stays for owners asking for little, whatever the
// others started together.
class PoolShare {
public:
    static constexpr qint64 largeJobCost = 64 * 1024;

private:
    friend class DatabaseWorkerPool;
    qint64 m_start = 0;
    qint64 m_end = 0;
    qint64 m_lastCost = largeJobCost;
};

// A fixed number of threads doing database work, each with its own connection. Jobs run in
// the order posted (per priority, and among owners by their PoolShare), on whichever worker is
// free; results come back to the main thread. A job wakes the worker that went idle last: the one that just worked wakes
// faster than one asleep for long (and its database backend is warm too), so the workers
// beyond what the load needs stay asleep.
class DatabaseWorkerPool {
public:
    DatabaseWorkerPool(QByteArray databaseUrl, QString schema, QString authSchema, int size);
    // Waits for the jobs running; those not started are dropped.
    ~DatabaseWorkerPool();
    DatabaseWorkerPool(const DatabaseWorkerPool &) = delete;
    DatabaseWorkerPool &operator=(const DatabaseWorkerPool &) = delete;

    enum class Priority {
        Normal,
        // Ahead of every waiting request: the change fan-out, which every device waits for.
        First,
    };

    // Runs `work` on a worker, then `done` with its outcome on the main thread, unless
    // `receiver` was destroyed in the meantime. A failure other than docdb::CloudError
    // becomes "internal". Work that fails because the connection broke under it runs again
    // once on a new connection, unless its result type says it must not run twice.
    // `share`: the owner the job is for (none: posted now, behind the jobs that started before).
    template <typename T>
    void run(QObject *receiver, std::function<T(DatabaseWorker &)> work, std::function<void(WorkOutcome<T>)> done,
             Priority priority = Priority::Normal, PoolShare *share = nullptr)
    {
        post(priority, share, [this, guard = QPointer<QObject>(receiver), work = std::move(work), done = std::move(done)](
                 DatabaseWorker &worker) mutable {
            auto outcome = std::make_shared<WorkOutcome<T>>();
            try {
                outcome->value.emplace(runOnConnection(worker, work));
            } catch (const docdb::CloudError &error) {
                outcome->error.emplace(forDevices(error));
            } catch (const std::exception &error) {
                outcome->error.emplace(internalError(error.what()));
            } catch (...) {
                outcome->error.emplace(internalError("unknown exception"));
            }
            deliver([guard, done = std::move(done), outcome] {
                if (guard)
                    done(std::move(*outcome));
            });
        });
    }

    // What the last job run for `share` cost (the bytes it read and answered).
    void charge(PoolShare &share, qint64 cost);

    int size() const { return int(m_threads.size()); }

    // Shutting down: jobs waiting and jobs posted from now on are dropped (their `done` never
    // runs); those running go on.
    void stopTakingJobs();
    // No job is running.
    bool isIdle();
    // Jobs waiting or running.
    int load();

private:
    template <typename T>
    static T runOnConnection(DatabaseWorker &worker, const std::function<T(DatabaseWorker &)> &work)
    {
        worker.connection.connect();
        try {
            return work(worker);
        } catch (const docdb::CloudError &) {
            if (!repeatableOnLostConnection<T>() || worker.connection.isConnected())
                throw;
        }
        worker.connection.connect();
        return work(worker);
    }

    using Job = std::function<void(DatabaseWorker &)>;
    // A worker waiting for a job; `woken` is set, under the pool's lock, by whoever wakes it.
    struct IdleWorker {
        std::condition_variable wake;
        bool woken = false;
    };
    void post(Priority priority, PoolShare *share, Job job);
    void deliver(std::function<void()> onMainThread);
    void runWorker();
    bool jobWaiting() const;
    // All workers but one may run jobs of owners asking for much.
    bool largeJobMayStart() const;
    // The next job a worker may take, and whether it is of an owner asking for much.
    std::pair<Job, bool> takeJob();
    void clearJobs();
    static docdb::CloudError internalError(const char *what);
    // The failure as devices are told of it: a database's own words (its host, its port,
    // its statements) stay in the server's log, devices get the code and a French text.
    static docdb::CloudError forDevices(const docdb::CloudError &error);

    QByteArray m_databaseUrl;
    QString m_schema;
    QString m_authSchema;
    // Lives on the main thread: results are delivered through its event queue.
    std::unique_ptr<QObject> m_mainThreadContext;
    const int m_size;
    std::mutex m_mutex;
    std::deque<Job> m_firstJobs;
    // By start (see PoolShare), then in the order posted: those of owners asking for little
    // (and jobs of no owner), and the others.
    using Turn = std::pair<qint64, quint64>;
    std::map<Turn, Job> m_jobs;
    std::map<Turn, Job> m_largeJobs;
    quint64 m_posted = 0;
    int m_runningLarge = 0;
    // The start of the last job taken: where a job posted now starts at the earliest.
    qint64 m_clock = 0;
    // The latest end charged: the clock once no job waits.
    qint64 m_latestEnd = 0;
    // The one that went idle last at the back.
    std::vector<IdleWorker *> m_idle;
    bool m_stopping = false;
    bool m_refusingJobs = false;
    int m_running = 0;
    std::vector<std::thread> m_threads;
};

} // namespace server::net
