#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/docdb/value_rules.h"
#include "raw_sqlite.h"
#include "support/run_task.h"
#include "tests/support/wait_limit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <thread>

using namespace docdb;

using testsupport::rawQuery;

namespace {

template <typename Action>
QString errorCodeOf(Action &&action)
{
    try {
        action();
    } catch (const CloudError &error) {
        return error.code();
    }
    return {};
}

} // namespace

TEST(SqliteDocumentStore, CreatesAPrivateWalFileInANewFolder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("data/nested/store.db");
    {
        SqliteDocumentStore store(file);
        EXPECT_EQ(store.backendName(), "sqlite");
        testsupport::runTask(store.set("d/1", Map{{"v", Value(1)}}));
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(rawQuery(file, "PRAGMA journal_mode"), "wal");
}

TEST(SqliteDocumentStore, UnopenableFileIsReportedUnavailable)
{
    QTemporaryDir dir;
    try {
        SqliteDocumentStore store(dir.path());
        FAIL() << "a folder opened as a database";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), codes::unavailable);
    }
}

TEST(SqliteDocumentStore, OpeningWaitsForAnotherProcessHoldingTheFileLongerThanAWrite)
{
    // A device restarted after a kill meets the file held by another's recovery or upgrade:
    // it waits as for the schema instead of failing after a write's five seconds.
    QTemporaryDir dir;
    const QString file = dir.filePath("store.db");
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE held(x); BEGIN EXCLUSIVE; INSERT INTO held VALUES (1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(6000));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    });
    QString failure;
    try {
        SqliteDocumentStore store(file);
        testsupport::runTask(store.set("d/1", Map{{"v", Value(1)}}));
    } catch (const CloudError &error) {
        failure = error.message();
    }
    release.join();
    EXPECT_EQ(failure.toStdString(), "");
    EXPECT_EQ(rawQuery(file, "PRAGMA journal_mode").toStdString(), "wal");
}

TEST(SqliteDocumentStore, DamagedDocumentFailsReadsAndEndsItsListenerButOnlyDropsOutOfQueries)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("store.db");
    SqliteDocumentStore store(file);
    testsupport::runTask(store.set("d/0", Map{{"v", Value(0)}}));
    testsupport::runTask(store.set("d/1", Map{{"v", Value(1)}}));
    testsupport::runTask(store.set("d/3", Map{{"v", Value(3)}}));
    // Garbage, and a map nested one level past the limit (as written before the limit held).
    rawQuery(file, "UPDATE documents SET data = x'0102' WHERE path = 'd/1'");
    rawQuery(file, QByteArray("UPDATE documents SET data = x'01" + QByteArray("m\x01\x01v", 5).toHex()
                              + QByteArray("m\x01\x01k", 4).repeated(valueRules::maxNesting + 1).toHex() + "6e' WHERE path = 'd/3'")
                       .constData());

    // Opened afresh, so that nothing is answered from what the first store keeps in memory.
    SqliteDocumentStore reader(file);
    Query all;
    all.collectionPath = "d";
    QStringList ids;
    for (const auto &doc : testsupport::runTask(reader.getQuery(all.where("v", FilterOp::GreaterOrEqual, Value(0)))).docs)
        ids << doc.id();
    EXPECT_EQ(ids, QStringList{"0"});
    QList<QuerySnapshot> seen;
    auto listening = reader.listenQuery(all, {}, [&](const QuerySnapshot &s) { seen.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(seen.last().docs.size(), 1);
    EXPECT_EQ(errorCodeOf([&] { testsupport::runTask(reader.getDocument("d/3")); }), codes::dataLoss);

    try {
        testsupport::runTask(store.getDocument("d/1"));
        FAIL() << "a damaged document was read";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), codes::dataLoss);
    }

    QList<CloudError> errors;
    int snapshots = 0;
    auto registration = store.listenDocument(
        "d/1", {}, [&](const DocumentSnapshot &) { ++snapshots; }, [&](const CloudError &e) { errors.append(e); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 20000));
    EXPECT_EQ(errors[0].code(), codes::dataLoss);
    EXPECT_EQ(snapshots, 0);

    // The store itself keeps working.
    testsupport::runTask(store.set("d/2", Map{}));
    EXPECT_TRUE(testsupport::runTask(store.getDocument("d/2")).exists);
}

TEST(SqliteDocumentStore, ReaderBehindPrunedChangesReloadsEverything)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("store.db");
    SqliteDocumentStore reader(file);
    SqliteDocumentStore writer(file);
    testsupport::runTask(writer.set("d/1", Map{{"v", Value(1)}}));

    Query all;
    all.collectionPath = "d";
    ASSERT_EQ(testsupport::runTask(reader.getQuery(all)).docs.size(), 1);

    // The reader never saw the change row of d/2: as if pruned before its next look.
    testsupport::runTask(writer.set("d/2", Map{{"v", Value(2)}}));
    rawQuery(file, "DELETE FROM changes");
    testsupport::runTask(writer.set("d/3", Map{{"v", Value(3)}}));

    EXPECT_EQ(testsupport::runTask(reader.getQuery(all)).docs.size(), 3);
}

TEST(SqliteDocumentStore, QueriesPickOnTheFieldsTheyReadAndAnswerWholeDocuments)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("store.db");
    SqliteDocumentStore reader(file);
    SqliteDocumentStore writer(file);
    const auto order = [](int number, bool closed) {
        return Map{{"number", Value(number)},
                   {"isClosed", Value(closed)},
                   {"lines", Value(Array{Value(Map{{"label", Value("Galette")}, {"qty", Value(number)}})})}};
    };
    for (int n = 1; n <= 4; ++n)
        testsupport::runTask(writer.set(QStringLiteral("orders/o%1").arg(n), order(n, n % 2 == 0)));

    Query open;
    open.collectionPath = "orders";
    open = open.where("isClosed", FilterOp::Equal, Value(false));
    QList<QuerySnapshot> seen;
    auto listening = reader.listenQuery(open, ListenOptions{}, [&](const QuerySnapshot &s) { seen.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 20000));
    ASSERT_EQ(seen.last().docs.size(), 2);
    EXPECT_EQ(seen.last().docs[0].data, order(1, false));

    // A second query on the same collection reads another field: it still sees every document.
    Query lastTwo;
    lastTwo.collectionPath = "orders";
    lastTwo = lastTwo.orderedBy("number", true).limitedTo(2);
    const QuerySnapshot top = testsupport::runTask(reader.getQuery(lastTwo));
    ASSERT_EQ(top.docs.size(), 2);
    EXPECT_EQ(top.docs[0].data, order(4, true));
    EXPECT_EQ(top.docs[1].data, order(3, false));

    // Another process closes an order and opens one: the listener follows with whole documents.
    testsupport::runTask(writer.update("orders/o1", Map{{"isClosed", Value(true)}}));
    testsupport::runTask(writer.update("orders/o4", Map{{"isClosed", Value(false)}}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto &docs = seen.last().docs;
            return docs.size() == 2 && docs[0].id() == "o3" && docs[1].id() == "o4";
        },
        5000));
    EXPECT_EQ(seen.last().docs[1].data, order(4, false));
}

// More open orders than the decoded budget holds (4,000 of about 1.3 KB stored, counted 8
// times that decoded, against 32 MB): a screen's live listener holds
// them, and a read of the same orders takes them from its answer instead of decoding them
// again; a changed order is read from its row, and the answers stay those of the file.
TEST(SqliteDocumentStore, AnswerHeldByALiveListenerIsNotDecodedAgain)
{
    QTemporaryDir dir;
    SqliteDocumentStore store(dir.filePath("store.db"));
    const auto order = [](int number, bool closed) {
        Array lines;
        for (int i = 0; i < 12; ++i)
            lines.append(Map{{"id", Value(QStringLiteral("line-%1").arg(i))},
                             {"name", Value(QStringLiteral("Entrecote sauce poivre %1").arg(i))},
                             {"quantity", Value(1 + i % 3)},
                             {"unitPrice", Value(18.5 + i)},
                             {"sendStatus", Value("sentKitchen")},
                             {"course", Value("main")},
                             {"addedAt", Value(Timestamp{1765720800000000 + i})}});
        return Map{{"number", Value(number)}, {"isClosed", Value(closed)}, {"lines", Value(lines)}};
    };
    constexpr int open = 4000;
    for (int start = 0; start < open + 500; start += 500) {
        WriteBatch batch;
        for (int n = start; n < start + 500; ++n)
            batch.set(QStringLiteral("orders/o%1").arg(n, 5, 10, QLatin1Char('0')), order(n, n >= open));
        testsupport::runTask(store.commit(batch));
    }
    const Query openOrders = Query{"orders"}.where("isClosed", FilterOp::Equal, Value(false));
    const auto decodedByARead = [&] {
        const qint64 before = store.documentsDecodedWhole();
        const auto answer = testsupport::runTask(store.getQuery(openOrders)).docs;
        EXPECT_EQ(answer.size(), open);
        return store.documentsDecodedWhole() - before;
    };
    testsupport::runTask(store.getQuery(openOrders));
    // Past the budget, a read alone decodes again what did not stay.
    EXPECT_GT(decodedByARead(), 0);

    QList<QuerySnapshot> seen;
    auto listening = store.listenQuery(openOrders, {}, [&](const QuerySnapshot &s) { seen.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 20000));
    ASSERT_EQ(seen.last().docs.size(), open);
    EXPECT_EQ(decodedByARead(), 0);
    EXPECT_GT(store.documentsTakenFromListeners(), 0);

    // A change is decoded once, and read as it now stands.
    Map changed = order(7, false);
    changed.insert("covers", Value(6));
    testsupport::runTask(store.set("orders/o00007", changed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last().docs[7].data == changed; }, testsupport::kWaitLimitMs));
    const qint64 before = store.documentsDecodedWhole();
    const auto answer = testsupport::runTask(store.getQuery(openOrders)).docs;
    EXPECT_LE(store.documentsDecodedWhole() - before, 1);
    ASSERT_EQ(answer.size(), open);
    EXPECT_EQ(answer[7].data, changed);
    EXPECT_EQ(answer[8].data, order(8, false));
}
