#include "store_fixture.h"

#include <QSet>

#include <libpq-fe.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <mutex>
#include <thread>

using namespace storetest;
using docdb::Map;
using docdb::Value;
using server::CommitResult;

namespace {

constexpr int threads = 4;

// Runs body(i) on `count` threads at once, each with a database connection of its own.
template <typename Body>
void onWorkers(DocumentDatabaseTest &test, std::unique_ptr<Worker> (DocumentDatabaseTest::*make)() const, int count,
               Body body)
{
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < count; ++i)
        workers.push_back((test.*make)());
    std::atomic<int> ready{0};
    std::vector<std::thread> running;
    for (int i = 0; i < count; ++i) {
        running.emplace_back([&, i] {
            ++ready;
            while (ready < count)
                std::this_thread::yield();
            body(workers[i]->database, i);
        });
    }
    for (auto &thread : running)
        thread.join();
}

} // namespace

class DocumentDatabaseConcurrency : public DocumentDatabaseTest {
protected:
    template <typename Body>
    void onWorkers(Body body, int count = threads)
    {
        ::onWorkers(*this, &DocumentDatabaseConcurrency::newWorker, count, body);
    }
};

TEST_F(DocumentDatabaseConcurrency, PlainIncrementsAddUpExactly)
{
    const QString counter = QStringLiteral("counters/c");
    constexpr int increments = 40;
    std::atomic<int> failures{0};
    onWorkers([&](server::DocumentDatabase &db, int) {
        for (int i = 0; i < increments; ++i) {
            try {
                // The first ones create the document: a concurrent creation is no error.
                const auto result = db.commit(request({merge(counter, {{QStringLiteral("n"), Value::increment(qint64(1))}})}),
                                              allowAll);
                if (result.status != CommitResult::Status::Applied)
                    ++failures;
            } catch (const docdb::CloudError &error) {
                ADD_FAILURE() << qPrintable(error.toText());
                ++failures;
            }
        }
    });
    EXPECT_EQ(failures, 0);
    const auto stored = get(counter);
    EXPECT_EQ(stored.data->value(QStringLiteral("n")), Value(threads * increments));
    EXPECT_EQ(stored.revision, threads * increments);
    EXPECT_EQ(db().lastSequence(), threads * increments);
}

TEST_F(DocumentDatabaseConcurrency, OneOfConcurrentCreationsWins)
{
    std::atomic<int> applied{0};
    std::atomic<int> conflicts{0};
    onWorkers([&](server::DocumentDatabase &db, int i) {
        for (int round = 0; round < 10; ++round) {
            const QString path = QStringLiteral("tables/t%1").arg(round);
            const auto result = db.commit(request({set(path, {{QStringLiteral("by"), i}})}, {{path, 0}}), allowAll);
            (result.status == CommitResult::Status::Applied ? applied : conflicts)++;
            EXPECT_NE(result.status, CommitResult::Status::AlreadyApplied);
        }
    });
    EXPECT_EQ(applied, 10);
    EXPECT_EQ(conflicts, 10 * (threads - 1));
    for (int round = 0; round < 10; ++round)
        EXPECT_EQ(get(QStringLiteral("tables/t%1").arg(round)).revision, 1);
}

// Two transactions, each requiring the document the other creates to be missing: both read
// before either commits, yet one of them must fail, as it would one after the other.
TEST_F(DocumentDatabaseConcurrency, CreationsThatExcludeEachOtherDoNotBothApply)
{
    constexpr int rounds = 20;
    std::atomic<int> applied{0};
    std::barrier planned(2);
    onWorkers(
        [&](server::DocumentDatabase &db, int i) {
            for (int round = 0; round < rounds; ++round) {
                const QString mine = QStringLiteral("seats/r%1-%2").arg(round).arg(i);
                const QString theirs = QStringLiteral("seats/r%1-%2").arg(round).arg(1 - i);
                bool waited = false;
                const auto result = db.commit(request({set(mine, {})}, {{theirs, 0}}), [&](const auto &) {
                    if (!waited)
                        planned.arrive_and_wait();
                    waited = true;
                });
                if (!waited)
                    planned.arrive_and_wait();
                if (result.status == CommitResult::Status::Applied)
                    ++applied;
            }
        },
        2);
    EXPECT_EQ(applied, rounds);
}

// A commit waits for the row it writes; meanwhile the document it requires to be missing is
// created and committed. Judged when it last looked, the path was missing: it must look again
// once that row exists, and refuse.
TEST_F(DocumentDatabaseConcurrency, APathCreatedWhileACommitWaitsForItsRowsFailsItsPrecondition)
{
    const QString written = QStringLiteral("tables/t1");
    const QString required = QStringLiteral("seats/s1");
    ASSERT_EQ(commit({set(written, {{QStringLiteral("n"), 1}})}).status, CommitResult::Status::Applied);

    const auto holder = newWorker();
    holder->connection.exec("BEGIN");
    holder->connection.exec(QByteArray("SELECT 1 FROM " + table("documents") + " WHERE path = $1 FOR UPDATE").constData(),
                            {written.toUtf8()});
    const auto waiting = newWorker();
    const int waitingPid = PQbackendPID(waiting->connection.raw());
    std::optional<CommitResult> result;
    std::thread committing([&] {
        result = waiting->database.commit(request({set(written, {{QStringLiteral("n"), 2}})}, {{required, 0}}), allowAll);
    });
    // Waiting for the row lock, the only one it can wait for here.
    EXPECT_TRUE(waitsForALock(admin(), waitingPid)) << "the commit never waited for the row";
    const auto creator = newWorker();
    EXPECT_EQ(creator->database.commit(request({set(required, {})}), allowAll).status, CommitResult::Status::Applied);
    holder->connection.exec("COMMIT");
    committing.join();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, CommitResult::Status::Conflict);
    EXPECT_EQ(get(written).data, (Map{{QStringLiteral("n"), 1}}));
}

// A commit sent again while its first sending still runs (another server took the device's
// new connection): applied once, and each sending says applied.
TEST_F(DocumentDatabaseConcurrency, ACommitIdSentAtOnceAppliesOnce)
{
    const QString counter = QStringLiteral("counters/c");
    constexpr int rounds = 20;
    QList<server::CommitRequest> requests;
    for (int round = 0; round < rounds; ++round)
        requests.append(request({merge(counter, {{QStringLiteral("n"), Value::increment(qint64(1))}})}));
    std::atomic<int> applied{0};
    std::atomic<int> again{0};
    std::mutex mutex;
    QHash<QString, QSet<qint64>> times;
    onWorkers([&](server::DocumentDatabase &db, int) {
        for (const auto &sent : requests) {
            const auto result = db.commit(sent, allowAll);
            {
                const std::lock_guard lock(mutex);
                times[sent.commitId].insert(result.serverTime.micros);
            }
            (result.status == CommitResult::Status::Applied ? applied : again)++;
            EXPECT_NE(result.status, CommitResult::Status::Conflict);
            EXPECT_GE(result.documents.value(0).data->value(QStringLiteral("n")).toInteger(), 1);
        }
    });
    EXPECT_EQ(applied, rounds);
    EXPECT_EQ(again, rounds * (threads - 1));
    // Each sending answers the time the commit took effect.
    for (const auto &answered : std::as_const(times))
        EXPECT_EQ(answered.size(), 1);
    EXPECT_EQ(get(counter).data->value(QStringLiteral("n")), Value(rounds));
}

// A reader that moves on to each batch's last sequence while commits run sees every change:
// no number is taken by a commit that ends after a later one.
TEST_F(DocumentDatabaseConcurrency, ReadersSkipNoChange)
{
    std::atomic<bool> writing{true};
    QSet<qint64> seen;
    std::thread reader([&, worker = newWorker()] {
        qint64 since = 0;
        const auto readOnce = [&] {
            const server::ChangeBatch batch = worker->database.changesSince(since, 50);
            EXPECT_TRUE(batch.complete);
            for (const auto &change : batch.changes) {
                EXPECT_GT(change.sequence, since);
                seen.insert(change.sequence);
            }
            since = batch.last;
        };
        while (writing)
            readOnce();
        readOnce();
        readOnce();
    });
    std::mutex mutex;
    QList<qint64> sequences;
    onWorkers([&](server::DocumentDatabase &db, int i) {
        for (int n = 0; n < 40; ++n) {
            // Several documents per commit, some shared, so that commits wait on each other.
            const auto result = db.commit(request({set(QStringLiteral("w/%1-%2").arg(i).arg(n), {}),
                                                   merge(QStringLiteral("shared/s%1").arg(n % 3), {{QStringLiteral("n"), Value::increment(qint64(1))}})}),
                                          allowAll);
            ASSERT_EQ(result.status, CommitResult::Status::Applied);
            const std::lock_guard lock(mutex);
            sequences.append(result.sequence);
        }
    });
    writing = false;
    reader.join();

    const docdb::PgResult all = admin().exec(QByteArray("SELECT seq FROM " + table("changes")).constData());
    QSet<qint64> logged;
    for (int i = 0; i < all.rows(); ++i)
        logged.insert(all.int64(i, 0));
    EXPECT_EQ(logged.size(), threads * 40 * 2);
    EXPECT_EQ(seen, logged);
    EXPECT_EQ(QSet<qint64>(sequences.cbegin(), sequences.cend()).size(), threads * 40);
}

// Several servers starting at once on a new database.
TEST(DocumentDatabaseSchema, IsCreatedOnceBySeveralServers)
{
    if (pgtest::serverUrl().isEmpty())
        GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
    pgtest::TestSchema schema(QStringLiteral("starting"));
    std::vector<std::unique_ptr<Worker>> servers;
    for (int i = 0; i < threads; ++i)
        servers.push_back(std::make_unique<Worker>(schema.name()));
    std::atomic<int> failures{0};
    std::vector<std::thread> starting;
    for (auto &server : servers) {
        starting.emplace_back([&failures, &server] {
            try {
                server->database.ensureSchema();
            } catch (const docdb::CloudError &error) {
                qWarning("%s", qPrintable(error.toText()));
                ++failures;
            }
        });
    }
    for (auto &thread : starting)
        thread.join();
    EXPECT_EQ(failures, 0);
    const auto result = servers[0]->database.commit(
        request({set(QStringLiteral("a/b"), {{QStringLiteral("v"), 1}})}), allowAll);
    EXPECT_EQ(result.status, CommitResult::Status::Applied);
}
