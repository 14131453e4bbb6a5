#include "store_fixture.h"

#include <QSet>

#include <atomic>
#include <mutex>
#include <thread>

using namespace storetest;
using docdb::Map;
using docdb::Value;
using server::CommitResult;

namespace {

constexpr int threads = 4;

// Runs body(i) on `threads` threads at once, each with a database connection of its own.
template <typename Body>
void onWorkers(StoreTest &test, std::unique_ptr<Worker> (StoreTest::*make)() const, Body body)
{
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < threads; ++i)
        workers.push_back((test.*make)());
    std::atomic<int> ready{0};
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i] {
            ++ready;
            while (ready < threads)
                std::this_thread::yield();
            body(workers[i]->database, i);
        });
    }
    for (auto &thread : running)
        thread.join();
}

} // namespace

class StoreConcurrency : public StoreTest {
protected:
    template <typename Body>
    void onWorkers(Body body)
    {
        ::onWorkers(*this, &StoreConcurrency::newWorker, body);
    }
};

TEST_F(StoreConcurrency, PlainIncrementsAddUpExactly)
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

TEST_F(StoreConcurrency, OneOfConcurrentCreationsWins)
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

// A reader that moves on to each batch's last sequence while commits run sees every change:
// no number is taken by a commit that ends after a later one.
TEST_F(StoreConcurrency, ReadersSkipNoChange)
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
