/*
 * Checks that transactions are atomic and run again when a document they read has changed.
 * Conflicts are provoked by a second store on the same database, which writes either from inside
 * the transaction body or alongside it. Counting how often the body ran tells a retry from a lucky
 * first commit, and revisions show how many writes landed.
 */
#include "conformance_fixture.h"

namespace conformance {

using docdb::Transaction;
namespace codes = docdb::codes;

namespace {

// The revision a transaction sees for a document.
qint64 revisionOf(DocumentStore &store, const QString &path)
{
    // This transaction is never handed to runTransaction, so it serves only to read. A missing
    // document still leaves an entry in reads(), with revision 0.
    Transaction tx(store);
    testsupport::runTask(tx.get(path));
    return tx.reads().constFirst().revision;
}

QCoro::Task<void> addOne(DocumentStore &store, QString path, QString field)
{
    auto body = [path, field](Transaction &tx) -> QCoro::Task<void> {
        const DocumentSnapshot doc = co_await tx.get(path);
        Map data = doc.data;
        // The whole map is written back, not just this field. A commit based on a stale read would
        // therefore wipe out the other store's increment, which is what the concurrent test looks
        // for.
        data.insert(field, Value(data.value(field).toInteger() + 1));
        tx.set(path, data);
    };
    co_await store.runTransaction(std::move(body));
}

} // namespace

TEST_P(StoreConformance, TransactionReadsModifiesAndReturnsItsValue)
{
    EXPECT_EQ(revisionOf(*store, "counters/c"), 0);
    run(store->set("counters/c", Map{{"n", Value(1)}}));
    const qint64 before = revisionOf(*store, "counters/c");
    EXPECT_GT(before, 0);

    const qint64 result = run(store->runTransaction([](Transaction &tx) -> QCoro::Task<qint64> {
        const DocumentSnapshot doc = co_await tx.get("counters/c");
        const qint64 next = doc.data.value("n").toInteger() + 1;
        tx.update("counters/c", Map{{"n", Value(next)}});
        tx.set("counters/log", Map{{"last", Value(next)}});
        co_return next;
    }));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(get("counters/c").data["n"], Value(2));
    EXPECT_EQ(get("counters/log").data["last"], Value(2));
    // The transaction wrote this document once, so its revision rises by exactly one. The write to
    // counters/log in the same commit does not count towards it.
    EXPECT_EQ(revisionOf(*store, "counters/c"), before + 1);
}

TEST_P(StoreConformance, ConcurrentTransactionsFromTwoStoresBothLand)
{
    run(store->set("counters/c", Map{{"a", Value(0)}, {"b", Value(0)}}));
    const qint64 before = revisionOf(*store, "counters/c");
    auto other = database->openStore();

    // Both run at once on the one event loop; each store has its own worker.
    int done = 0;
    // The field is taken by value so that the coroutine frame owns it across suspensions. The
    // lambda itself has to outlive both tasks, since done is reached through its capture.
    auto runAddOne = [&done](DocumentStore &target, QString field) -> QCoro::Task<void> {
        auto task = addOne(target, QStringLiteral("counters/c"), field);
        co_await task;
        ++done;
    };
    // QCoro tasks start running when called, so both transactions are under way before the wait
    // below begins. The task objects are kept until the test ends.
    auto first = runAddOne(*store, QStringLiteral("a"));
    auto second = runAddOne(*other, QStringLiteral("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 20000));

    // A lost update would leave one field at 0. Both at 1, with the revision two higher, means
    // that neither transaction overwrote the other.
    EXPECT_EQ(get("counters/c").data, (Map{{"a", Value(1)}, {"b", Value(1)}}));
    EXPECT_EQ(revisionOf(*store, "counters/c"), before + 2);
}

TEST_P(StoreConformance, ConflictingWriteMakesTheBodyRunAgain)
{
    run(store->set("counters/c", Map{{"n", Value(10)}}));
    auto other = database->openStore();
    int attempts = 0;
    run(store->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
        const DocumentSnapshot doc = co_await tx.get("counters/c");
        // Only the first attempt interferes; doing so every time would never let the transaction
        // commit. Attempt one reads 10 and would write 11, but the other store has stored 100 by
        // then, so attempt two reads 100 and writes 101.
        if (++attempts == 1) {
            const Map meddling{{"n", Value(100)}};
            co_await other->set("counters/c", meddling);
        }
        tx.update("counters/c", Map{{"n", Value(doc.data.value("n").toInteger() + 1)}});
    }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(get("counters/c").data["n"], Value(101));
}

TEST_P(StoreConformance, RecreatedDocumentCountsAsChanged)
{
    run(store->set("d/1", Map{{"v", Value(1)}}));
    auto other = database->openStore();
    int attempts = 0;
    run(store->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
        co_await tx.get("d/1");
        if (++attempts == 1) {
            // The document comes back with the same content, so comparing data would see no
            // change. The second attempt shows that a removed and recreated document does not pass
            // for the one that was read.
            co_await other->remove("d/1");
            const Map again{{"v", Value(1)}};
            co_await other->set("d/1", again);
        }
        tx.update("d/1", Map{{"seen", Value(attempts)}});
    }));
    EXPECT_EQ(attempts, 2);
}

TEST_P(StoreConformance, BodyErrorReachesTheCallerAndWritesNothing)
{
    struct BodyFailure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    int attempts = 0;
    // The exception must arrive with its own type, not turned into a store error. An error from
    // the body also ends the transaction at once, so there is one attempt and the pending set is
    // dropped.
    EXPECT_THROW(run(store->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
                     ++attempts;
                     co_await tx.get("d/1");
                     tx.set("d/1", Map{{"v", Value(1)}});
                     throw BodyFailure("refused by the body");
                 })),
                 BodyFailure);
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(get("d/1").exists);

    const QString code = errorCode([&] {
        run(store->runTransaction([](Transaction &tx) -> QCoro::Task<void> {
            // Reading a missing document is no error in itself. The update that follows is what
            // fails with notFound.
            co_await tx.get("d/1");
            tx.update("d/1", Map{{"v", Value(1)}});
        }));
    });
    EXPECT_EQ(code, codes::notFound);
}

TEST_P(StoreConformance, EndlessConflictsAbortAfterFiveAttempts)
{
    run(store->set("counters/c", Map{{"n", Value(0)}}));
    auto other = database->openStore();
    int attempts = 0;
    const QString code = errorCode([&] {
        run(store->runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
            co_await tx.get("counters/c");
            ++attempts;
            // Every attempt is spoiled by a fresh write of -1, -2 and so on. The final -5 comes
            // from the interfering store on the fifth attempt, and the transaction's own 1000
            // never lands.
            const Map meddling{{"n", Value(-attempts)}};
            co_await other->set("counters/c", meddling);
            tx.set("counters/c", Map{{"n", Value(1000)}});
        }));
    });
    EXPECT_EQ(code, codes::aborted);
    EXPECT_EQ(attempts, DocumentStore::maxTransactionAttempts);
    EXPECT_EQ(get("counters/c").data["n"], Value(-5));
}

TEST_P(StoreConformance, ReadsMustComeBeforeWrites)
{
    const QString code = errorCode([&] {
        run(store->runTransaction([](Transaction &tx) -> QCoro::Task<void> {
            // The get after this set breaks the rule even though it names a different document.
            // The set is discarded with the transaction, so d/1 must not exist afterwards.
            tx.set("d/1", Map{});
            co_await tx.get("d/2");
        }));
    });
    EXPECT_EQ(code, codes::invalidArgument);
    EXPECT_FALSE(get("d/1").exists);
}

} // namespace conformance
