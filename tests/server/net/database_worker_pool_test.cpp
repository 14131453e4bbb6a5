// The worker pool on a real PostgreSQL server: connections the server ends, order of jobs,
// wake-ups, and shutting down.
#include "server_test_database.h"

#include "server/net/database_worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using server::net::DatabaseWorker;
using server::net::DatabaseWorkerPool;
using server::net::WorkOutcome;
using servertest::waitUntil;

namespace {

// A result whose work must not run twice, as account work.
struct RunOnce {
    static constexpr bool repeatableOnLostConnection = false;
    qint64 value = 0;
};

QByteArray databaseUrl()
{
    return qgetenv("ORVANEL_TEST_PG_URL");
}

template <typename T>
WorkOutcome<T> runJob(DatabaseWorkerPool &pool, std::function<T(DatabaseWorker &)> work)
{
    QObject receiver;
    std::optional<WorkOutcome<T>> outcome;
    pool.run<T>(&receiver, std::move(work), [&outcome](WorkOutcome<T> done) { outcome = std::move(done); });
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(WorkOutcome<T>{});
}

// The worker's own backend ends its connection, as a restart of the server does, on the attempts listed.
qint64 backendEndedOn(DatabaseWorker &worker, std::atomic<int> &attempts, std::initializer_list<int> endedAttempts)
{
    const int attempt = ++attempts;
    if (std::find(endedAttempts.begin(), endedAttempts.end(), attempt) != endedAttempts.end())
        worker.connection.exec("SELECT pg_terminate_backend(pg_backend_pid())");
    return worker.connection.exec("SELECT 40 + $1::int", {QByteArray::number(attempt)}).int64(0, 0);
}

// Holds a job on its worker until opened.
class Gate {
public:
    // Opened at the latest when it goes (a test that failed early), once the job has left it.
    ~Gate()
    {
        open();
        while (m_inside > 0)
            std::this_thread::yield();
    }
    void passWhenOpen()
    {
        ++m_inside;
        m_reached = true;
        {
            std::unique_lock lock(m_mutex);
            m_opened.wait(lock, [this] { return m_open; });
        }
        --m_inside;
    }
    bool reached() const { return m_reached; }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    std::atomic<bool> m_reached = false;
    std::atomic<int> m_inside = 0;
};

class DatabaseWorkerPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (databaseUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        m_pool = std::make_unique<DatabaseWorkerPool>(databaseUrl(), QStringLiteral("unused"),
                                                      QStringLiteral("unused_auth"), 1);
    }

    std::unique_ptr<DatabaseWorkerPool> m_pool;
};

TEST_F(DatabaseWorkerPoolTest, WorkWhoseConnectionBreaksRunsOnceMoreOnANewConnection)
{
    std::atomic<int> attempts = 0;
    const auto answered = runJob<qint64>(*m_pool, [&](DatabaseWorker &worker) { return backendEndedOn(worker, attempts, {1}); });
    ASSERT_FALSE(answered.error) << answered.error->toText().toStdString();
    EXPECT_EQ(*answered.value, 42);
    EXPECT_EQ(attempts, 2);

    // Only once: a connection that breaks again fails the work.
    attempts = 0;
    const auto failed = runJob<qint64>(*m_pool, [&](DatabaseWorker &worker) { return backendEndedOn(worker, attempts, {1, 2}); });
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), docdb::codes::unavailable);
    EXPECT_EQ(attempts, 2);
}

TEST_F(DatabaseWorkerPoolTest, WorkThatMustRunOnceOrFailedForAnotherReasonIsNotRepeated)
{
    std::atomic<int> attempts = 0;
    const auto broken = runJob<RunOnce>(*m_pool, [&](DatabaseWorker &worker) {
        return RunOnce{backendEndedOn(worker, attempts, {1})};
    });
    ASSERT_TRUE(broken.error);
    EXPECT_EQ(broken.error->code(), docdb::codes::unavailable);
    EXPECT_EQ(attempts, 1);

    attempts = 0;
    const auto refused = runJob<qint64>(*m_pool, [&](DatabaseWorker &worker) {
        ++attempts;
        return worker.connection.exec("SELECT 1 / 0").int64(0, 0);
    });
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(attempts, 1);
}

TEST_F(DatabaseWorkerPoolTest, DevicesAreToldTheCodeInFrenchAndNeverTheDatabasesOwnWords)
{
    const auto refused = runJob<qint64>(*m_pool, [](DatabaseWorker &worker) {
        return worker.connection.exec("SELECT 1 / 0").int64(0, 0);
    });
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), docdb::codes::invalidArgument);
    EXPECT_FALSE(refused.error->message().contains(QStringLiteral("division"))) << refused.error->toText().toStdString();

    // The database gone: no host, port or PostgreSQL text reaches the device.
    DatabaseWorkerPool down("postgresql:///postgres?host=/nonexistent_orvanel_sockets&port=5999&connect_timeout=2",
                            QStringLiteral("unused"), QStringLiteral("unused_auth"), 1);
    const auto unreachable = runJob<qint64>(down, [](DatabaseWorker &worker) { return worker.connection.exec("SELECT 1").int64(0, 0); });
    ASSERT_TRUE(unreachable.error);
    EXPECT_EQ(unreachable.error->code(), docdb::codes::unavailable);
    for (const char *word : {"PostgreSQL", "nonexistent_orvanel_sockets", "5999", "server"})
        EXPECT_FALSE(unreachable.error->message().contains(QLatin1String(word))) << unreachable.error->toText().toStdString();
    EXPECT_TRUE(unreachable.error->message().contains(QStringLiteral("injoignable")));
}

TEST_F(DatabaseWorkerPoolTest, AConnectionEndedWhileIdleIsReplacedBeforeTheNextWork)
{
    const auto backend = runJob<RunOnce>(*m_pool, [](DatabaseWorker &worker) {
        return RunOnce{worker.connection.exec("SELECT pg_backend_pid()").int64(0, 0)};
    });
    ASSERT_TRUE(backend.value);

    docdb::PgConnection admin(databaseUrl(), QString());
    admin.connect();
    const QByteArray pid = QByteArray::number(backend.value->value);
    admin.exec("SELECT pg_terminate_backend($1::int)", {pid});
    ASSERT_TRUE(waitUntil([&] {
        return admin.exec("SELECT count(*) FROM pg_stat_activity WHERE pid = $1::int", {pid}).int64(0, 0) == 0;
    }));

    // Even work that may not run twice gets through: the broken connection is found before it starts.
    const auto after = runJob<RunOnce>(*m_pool, [](DatabaseWorker &worker) {
        return RunOnce{worker.connection.exec("SELECT pg_backend_pid()").int64(0, 0)};
    });
    ASSERT_FALSE(after.error) << after.error->toText().toStdString();
    EXPECT_NE(after.value->value, backend.value->value);
}

TEST_F(DatabaseWorkerPoolTest, StoppingDropsWaitingWorkAndLetsTheRunningWorkEnd)
{
    Gate gate;
    QObject receiver;
    std::optional<WorkOutcome<int>> running;
    std::atomic<int> laterRuns = 0;
    m_pool->run<int>(
        &receiver,
        [&](DatabaseWorker &) {
            gate.passWhenOpen();
            return 1;
        },
        [&](WorkOutcome<int> outcome) { running = std::move(outcome); });
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }));
    const auto later = [&](DatabaseWorker &) { return ++laterRuns; };
    m_pool->run<int>(&receiver, later, [](WorkOutcome<int>) {});

    m_pool->stopTakingJobs();
    m_pool->run<int>(&receiver, later, [](WorkOutcome<int>) {});
    EXPECT_FALSE(m_pool->isIdle());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return running.has_value() && m_pool->isIdle(); }));
    EXPECT_EQ(running->value, 1);
    m_pool.reset();
    EXPECT_EQ(laterRuns, 0);
}

TEST_F(DatabaseWorkerPoolTest, JobsRunInTheOrderPostedFirstPriorityAhead)
{
    using Priority = DatabaseWorkerPool::Priority;
    Gate gate;
    QObject receiver;
    std::vector<std::string> ran;
    int answered = 0;
    m_pool->run<int>(
        &receiver,
        [&](DatabaseWorker &) {
            gate.passWhenOpen();
            return 0;
        },
        [](WorkOutcome<int>) {});
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }));

    // Posted while the only worker is held: all wait in the queue.
    const std::pair<const char *, Priority> posted[] = {{"n1", Priority::Normal}, {"f1", Priority::First},
                                                        {"n2", Priority::Normal}, {"f2", Priority::First},
                                                        {"f3", Priority::First},  {"n3", Priority::Normal}};
    for (const auto &[name, priority] : posted) {
        m_pool->run<int>(
            &receiver,
            [&ran, name = std::string(name)](DatabaseWorker &) {
                ran.push_back(name);
                return 0;
            },
            [&answered](WorkOutcome<int>) { ++answered; }, priority);
    }
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return answered == int(std::size(posted)); }));
    EXPECT_EQ(ran, (std::vector<std::string>{"f1", "f2", "f3", "n1", "n2", "n3"}));
}

// Devices that asked for large documents wait behind one asking for little while jobs wait;
// once the pool has caught up, what they took before counts no more.
TEST_F(DatabaseWorkerPoolTest, AnOwnerThatTookLittleGoesBeforeThoseThatTookMuchWhileJobsWait)
{
    QObject receiver;
    std::vector<std::string> ran;
    int answered = 0;
    const auto post = [&](const std::string &name, server::net::PoolShare *share, qint64 cost, Gate *gate = nullptr) {
        m_pool->run<int>(
            &receiver,
            [&ran, name, gate](DatabaseWorker &) {
                if (gate)
                    gate->passWhenOpen();
                else
                    ran.push_back(name);
                return 0;
            },
            [this, &answered, share, cost](WorkOutcome<int>) {
                if (share)
                    m_pool->charge(*share, cost);
                ++answered;
            },
            DatabaseWorkerPool::Priority::Normal, share);
    };
    constexpr qint64 large = 1024 * 1024;
    constexpr qint64 small = 4096;
    server::net::PoolShare heavy[3];
    server::net::PoolShare light;

    Gate first;
    post("gate", nullptr, 0, &first);
    ASSERT_TRUE(waitUntil([&] { return first.reached(); }));
    // Each heavy owner's first large read, then a job that keeps the queue busy meanwhile.
    for (int i = 0; i < 3; ++i)
        post("h" + std::to_string(i), &heavy[i], large);
    Gate second;
    post("gate", nullptr, 0, &second);
    post("busy", nullptr, 0);
    first.open();
    ASSERT_TRUE(waitUntil([&] { return second.reached() && answered == 4; }));

    // Each heavy owner asks again, then the light one: it goes first.
    for (int i = 0; i < 3; ++i)
        post("H" + std::to_string(i), &heavy[i], large);
    post("light", &light, small);
    second.open();
    ASSERT_TRUE(waitUntil([&] { return answered == 10; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"h0", "h1", "h2", "busy", "light", "H0", "H1", "H2"}));

    // Caught up (nothing waited when the next gate was taken): in the order posted again.
    ran.clear();
    Gate third;
    post("gate", nullptr, 0, &third);
    ASSERT_TRUE(waitUntil([&] { return third.reached(); }));
    post("again H0", &heavy[0], large);
    post("again light", &light, small);
    third.open();
    ASSERT_TRUE(waitUntil([&] { return answered == 13; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"again H0", "again light"}));
}

// Devices asking for much (or not known yet) started together never take the last worker: a
// device asking for little is served beside them at once.
TEST_F(DatabaseWorkerPoolTest, OwnersAskingForMuchLeaveOneWorkerToThoseAskingForLittle)
{
    DatabaseWorkerPool pool(databaseUrl(), QStringLiteral("unused"), QStringLiteral("unused_auth"), 2);
    QObject receiver;
    int answered = 0;
    const auto post = [&](server::net::PoolShare &share, const std::function<void()> &work) {
        pool.run<int>(
            &receiver,
            [work](DatabaseWorker &) {
                work();
                return 0;
            },
            [&answered](WorkOutcome<int>) { ++answered; }, DatabaseWorkerPool::Priority::Normal, &share);
    };
    server::net::PoolShare unknown;
    server::net::PoolShare large;
    server::net::PoolShare small;
    pool.charge(large, 1024 * 1024);
    pool.charge(small, 512);

    Gate first;
    Gate second;
    std::atomic<bool> served = false;
    post(unknown, [&] { first.passWhenOpen(); });
    ASSERT_TRUE(waitUntil([&] { return first.reached(); }));
    post(large, [&] { second.passWhenOpen(); });
    post(small, [&] { served = true; });
    EXPECT_TRUE(waitUntil([&] { return served.load(); })) << "the device asking for little waited";
    EXPECT_FALSE(second.reached()) << "the last worker went to a device asking for much";

    first.open();
    EXPECT_TRUE(waitUntil([&] { return second.reached(); }));
    second.open();
    ASSERT_TRUE(waitUntil([&] { return answered == 3; }));
}

// Jobs posted at every moment around a worker's going idle, many of them just as a worker
// finishes the job before: none may wait for a wake-up that never comes.
TEST_F(DatabaseWorkerPoolTest, EveryJobRunsWhenPostedAsWorkersGoIdle)
{
    for (const int workers : {1, 3}) {
        DatabaseWorkerPool pool(databaseUrl(), QStringLiteral("unused"), QStringLiteral("unused_auth"), workers);
        QObject receiver;
        constexpr int jobs = 2000;
        std::atomic<int> ran = 0;
        int answered = 0;
        for (int i = 0; i < jobs; ++i) {
            pool.run<int>(&receiver, [&ran](DatabaseWorker &) { return ++ran; }, [&answered](WorkOutcome<int>) { ++answered; });
            // From nothing to a few tens of microseconds between posts.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(i % 40);
            while (std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        ASSERT_TRUE(waitUntil([&] { return answered == jobs; })) << workers << " workers: " << answered << " of " << jobs;
        EXPECT_EQ(ran, jobs);
    }
}

} // namespace

// What a job leaves for later release is gone once the job is done, however many jobs ran:
// a worker never sits on the documents of its last commit.
TEST_F(DatabaseWorkerPoolTest, WhatAJobKeepsForLaterIsReleasedOnceItIsDone)
{
    for (int job = 0; job < 3; ++job) {
        auto document = std::make_shared<QByteArray>(1024, 'd');
        const std::weak_ptr<QByteArray> watched = document;
        const auto answered = runJob<qint64>(*m_pool, [document = std::move(document)](DatabaseWorker &worker) mutable {
            worker.documents.laterReleases().keep(std::move(document));
            return qint64(7);
        });
        ASSERT_FALSE(answered.error);
        EXPECT_EQ(*answered.value, 7);
        EXPECT_TRUE(waitUntil([&] { return m_pool->isIdle(); }));
        EXPECT_TRUE(watched.expired()) << "job " << job;
    }
}
