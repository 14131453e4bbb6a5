/*
 * Runs several document stores against one real PostgreSQL schema and breaks the link between them
 * in different ways: cut, silent, timed out, or losing single answers. The usual pattern is to let
 * a device see some data, break its link through the proxy, write on one or both sides, restore
 * the link, and wait until the pending count is zero before comparing. Some tests reach around the
 * stores and change the schema or the cache file by SQL, to set up states the stores would not
 * produce by themselves. The stores share nothing but the schema, as each has its own cache
 * folder.
 */
#include "pg_test_schema.h"
#include "pg_test_server.h"
#include "socket_proxy.h"

#include "platform/docdb/cache/local_cache.h"
#include "platform/docdb/postgres/postgres_document_store.h"
#include "platform/docdb/value_rules.h"

#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

using docdb::CloudError;
using docdb::DocumentSnapshot;
using docdb::Map;
using docdb::PostgresDocumentStore;
using docdb::QuerySnapshot;
using docdb::Source;
using docdb::Value;
using testsupport::runTask;

namespace {

// Gives the code of the CloudError the action throws, or an empty string when it throws nothing.
// Other exceptions pass through and fail the test.
QString errorCode(auto &&action)
{
    try {
        action();
    } catch (const CloudError &error) {
        return error.code();
    }
    return {};
}

docdb::Query orders()
{
    docdb::Query query;
    query.collectionPath = QStringLiteral("orders");
    return query;
}

// QMap keeps its keys sorted, so comparisons through keys() do not depend on the order of
// documents in the snapshot.
QMap<QString, Map> byId(const QuerySnapshot &snapshot)
{
    QMap<QString, Map> out;
    for (const auto &doc : snapshot.docs)
        out.insert(doc.id(), doc.data);
    return out;
}

// Two devices on one schema: the counter reaches the server directly, the
// terminal through a proxy the test can cut. Each keeps its own cache folder.
class TwoDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        // The schema comes first because both stores name it in their options, and the proxy must
        // exist before the terminal is opened through it.
        schema.emplace(QStringLiteral("offline"));
        // libpq looks for a socket file named after the port inside the folder given as host. This
        // name lets the terminal connect with port 5432, whatever port the real server has.
        proxy.emplace(proxyDir.filePath(QStringLiteral(".s.PGSQL.5432")), pgtest::socketFile(pgtest::serverUrl()));
        counter = open(pgtest::serverUrl(), QStringLiteral("counter"));
        terminal = openTerminal();
    }
    void TearDown() override
    {
        // The stores go first, while the proxy and the schema they use still exist. After a
        // skipped SetUp() the members are empty and the resets do nothing.
        counter.reset();
        terminal.reset();
        proxy.reset();
        schema.reset();
    }

    // The device name picks the cache folder. Opening the same name again finds the earlier cache
    // and queue, which the restart tests rely on; a new name starts empty.
    std::unique_ptr<PostgresDocumentStore> open(const QByteArray &url, const QString &device,
                                                std::chrono::milliseconds responseTimeout = std::chrono::seconds(15))
    {
        docdb::PostgresStoreOptions options;
        options.connectionString = url;
        options.schema = schema->name();
        options.cacheFolder = cacheDir.filePath(device);
        options.responseTimeout = responseTimeout;
        return std::make_unique<PostgresDocumentStore>(options);
    }
    std::unique_ptr<PostgresDocumentStore> openTerminal(std::chrono::milliseconds responseTimeout = std::chrono::seconds(15))
    {
        // Host and port are both replaced, since libpq builds the socket path from the two.
        const QByteArray viaProxy = pgtest::withQueryItem(pgtest::serverUrl(), QStringLiteral("port"), QStringLiteral("5432"));
        return open(pgtest::withQueryItem(viaProxy, QStringLiteral("host"), proxyDir.path()), QStringLiteral("terminal"),
                    responseTimeout);
    }

    void checkCommitsApplyOnce(const QList<QByteArray> &commands, int increments, int transactions);

    QTemporaryDir cacheDir;
    QTemporaryDir proxyDir;
    std::optional<pgtest::TestSchema> schema;
    std::optional<SocketProxy> proxy;
    std::unique_ptr<PostgresDocumentStore> counter;
    std::unique_ptr<PostgresDocumentStore> terminal;
};

TEST_F(TwoDevices, ACutOffDeviceWorksFromItsCacheThenBothConverge)
{
    runTask(counter->set("orders/shared", Map{{"table", Value(4)}, {"status", Value("open")}}));
    runTask(terminal->set("orders/t1", Map{{"by", Value("terminal")}}));
    // The terminal has now seen an order that the counter wrote. Its offline read further down
    // depends on this, while orders/never-seen has no cached copy to fall back on.
    EXPECT_TRUE(runTask(terminal->getDocument("orders/shared")).exists);

    // Declared before the listener, whose callback refers to it: locals are destroyed in reverse
    // order, so the list outlives the listener.
    QList<QuerySnapshot> seen;
    auto listening = terminal->listenQuery(orders(), docdb::ListenOptions{true}, [&](const QuerySnapshot &s) { seen.append(s); });
    // qWaitFor() handles Qt events while it polls, so the test does not block the event loop while
    // it waits for a snapshot.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last().docs.size() == 2; }, 20000));

    proxy->cut();
    // The listener learns it now answers from the cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last().metadata.isFromCache; }, 20000));

    // Offline: reads from the cache, plain writes queued, transactions refused.
    const DocumentSnapshot cached = runTask(terminal->getDocument("orders/shared"));
    EXPECT_TRUE(cached.metadata.isFromCache);
    EXPECT_EQ(cached.data["table"], Value(4));
    // Source::Server rules out the cache, so the same document that was just read now fails.
    EXPECT_EQ(errorCode([&] { runTask(terminal->getDocument("orders/shared", Source::Server)); }), docdb::codes::unavailable);
    EXPECT_EQ(errorCode([&] { runTask(terminal->getDocument("orders/never-seen")); }), docdb::codes::unavailable);
    EXPECT_EQ(errorCode([&] {
                  runTask(terminal->runTransaction([](docdb::Transaction &tx) -> QCoro::Task<void> {
                      co_await tx.get("orders/shared");
                      tx.set("orders/shared", Map{});
                  }));
              }),
              docdb::codes::unavailable);

    runTask(terminal->set("orders/t2", Map{{"by", Value("terminal")}, {"at", Value::serverTimestamp()}}));
    runTask(terminal->update("orders/shared", Map{{"status", Value("paid")}, {"covers", Value::increment(qint64(2))}}));
    runTask(terminal->remove("orders/t1"));
    // Meanwhile the counter goes on, on the server.
    runTask(counter->set("orders/c1", Map{{"by", Value("counter")}}));
    runTask(counter->update("orders/shared", Map{{"note", Value("sans gluten")}}));

    // Still two documents, but not the same two: t1 is removed and t2 added, both on this device
    // only. The counter's c1 cannot be seen yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last().docs.size() == 2 && seen.last().metadata.hasPendingWrites; }, 20000));
    const DocumentSnapshot pending = runTask(terminal->getDocument("orders/shared"));
    EXPECT_TRUE(pending.metadata.hasPendingWrites);
    EXPECT_EQ(pending.data["status"], Value("paid"));

    // A restart while offline: the queue and the cache are still there.
    listening.remove();
    // The old store is closed before the new one opens, so the new one has only what was kept on
    // disk to start from.
    terminal.reset();
    terminal = openTerminal();
    // The three are the set of t2, the update of shared and the removal of t1.
    EXPECT_EQ(runTask(terminal->pendingWriteCount()), 3);
    EXPECT_EQ(runTask(terminal->getDocument("orders/t2")).data["by"], Value("terminal"));

    proxy->restore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(terminal->pendingWriteCount()) == 0; }, 20000));

    // Nothing lost, in the order written, on both devices.
    const QMap<QString, Map> expectedIds{{"c1", {}}, {"shared", {}}, {"t2", {}}};
    QMap<QString, Map> onCounter;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            onCounter = byId(runTask(counter->getQuery(orders())));
            return onCounter.keys() == expectedIds.keys();
        },
        5000));
    EXPECT_EQ(byId(runTask(terminal->getQuery(orders()))), onCounter);
    // Each update touched only its own fields, so the terminal's status and the counter's note
    // both remain. covers did not exist before, so the increment counts from 0 and gives 2.
    EXPECT_EQ(onCounter["shared"],
              (Map{{"table", Value(4)}, {"status", Value("paid")}, {"covers", Value(2)}, {"note", Value("sans gluten")}}));
    EXPECT_TRUE(onCounter["t2"]["at"].isTimestamp());
    EXPECT_FALSE(runTask(terminal->getQuery(orders())).metadata.isFromCache);
}

TEST_F(TwoDevices, AQueuedBatchTheServerAlreadyAppliedIsNotAppliedTwice)
{
    runTask(terminal->set("orders/n", Map{{"n", Value(0)}}));
    proxy->cut();
    runTask(terminal->update("orders/n", Map{{"n", Value::increment(qint64(1))}}));
    // The cached 0 already shows the queued increment, although the server has not seen it.
    EXPECT_EQ(runTask(terminal->getDocument("orders/n")).data["n"], Value(1));

    // As when the connection broke after the server committed, before the device heard it.
    const QStringList files = QDir(cacheDir.filePath("terminal")).entryList({"*.sqlite"});
    ASSERT_EQ(files.size(), 1);
    // Reads the terminal's cache file directly to learn the id under which its write is queued.
    const auto queued = docdb::LocalCache(QDir(cacheDir.filePath("terminal")).filePath(files[0])).pending();
    ASSERT_EQ(queued.size(), 1);
    // Records the id as applied without applying the increment. The server's n therefore stays 0
    // if the batch is recognised, and would become 1 if it ran again.
    schema->admin().exec(QByteArray("INSERT INTO " + schema->name().toUtf8() + ".applied_writes(id) VALUES ($1)").constData(),
                         {queued[0].writeId.toUtf8()});

    proxy->restore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(terminal->pendingWriteCount()) == 0; }, 20000));
    EXPECT_EQ(runTask(counter->getDocument("orders/n")).data["n"], Value(0));
    // The device showed 1 while its write was pending; once the queue is settled it has to give
    // that up for the server's 0.
    EXPECT_EQ(runTask(terminal->getDocument("orders/n")).data["n"], Value(0));
}

TEST_F(TwoDevices, ADefaultReadTheServerCannotAnswerInTimeComesFromTheCache)
{
    // statement_timeout is in milliseconds, so the server itself ends this device's statements
    // after 0.3 seconds. The connection stays up, unlike in the tests that use the proxy.
    const QByteArray impatient =
        pgtest::withQueryItem(pgtest::serverUrl(), QStringLiteral("options"), QStringLiteral("-c statement_timeout=300"));
    auto device = open(impatient, QStringLiteral("impatient"));
    runTask(device->set("orders/o1", Map{{"n", Value(1)}}));

    // The documents table is held by another session: the device's reads time out.
    schema->admin().exec("BEGIN");
    // ACCESS EXCLUSIVE conflicts even with a plain SELECT. The lock lasts until the admin session
    // rolls back, so each read in between runs into the timeout.
    schema->admin().exec(QByteArray("LOCK TABLE " + schema->name().toUtf8() + ".documents IN ACCESS EXCLUSIVE MODE").constData());
    const DocumentSnapshot cached = runTask(device->getDocument("orders/o1"));
    EXPECT_TRUE(cached.metadata.isFromCache);
    EXPECT_EQ(cached.data["n"], Value(1));
    EXPECT_EQ(byId(runTask(device->getQuery(orders()))).keys(), QStringList{"o1"});
    // With the cache ruled out, the timeout reaches the caller, and under a code of its own: the
    // server is slow here, not unreachable.
    EXPECT_EQ(errorCode([&] { runTask(device->getDocument("orders/o1", Source::Server)); }), docdb::codes::deadlineExceeded);
    schema->admin().exec("ROLLBACK");
}

TEST_F(TwoDevices, AChangeCommittedAfterALaterOneStillReachesEveryListener)
{
    auto kitchen = open(pgtest::serverUrl(), QStringLiteral("kitchen"));
    runTask(counter->set("orders/first", Map{{"n", Value(0)}}));
    // One writer's transaction stays open after its change was numbered, while another commits.
    const QByteArray schemaName = schema->name().toUtf8();
    // The trigger runs after the change row is inserted, and so after the row has its number, then
    // keeps that transaction open for 1.5 seconds. orders/slow thus has the lower number but is
    // committed after orders/fast; a listener that only remembered the highest number seen would
    // never deliver it.
    schema->admin().execScript("CREATE FUNCTION " + schemaName + ".slow_change() RETURNS trigger AS $$ BEGIN"
                               " IF NEW.path = 'orders/slow' THEN PERFORM pg_sleep(1.5); END IF; RETURN NEW;"
                               " END $$ LANGUAGE plpgsql;"
                               "CREATE TRIGGER slow AFTER INSERT ON " + schemaName + ".changes"
                               " FOR EACH ROW EXECUTE FUNCTION " + schemaName + ".slow_change();");

    QList<QuerySnapshot> seen;
    auto listening = kitchen->listenQuery(orders(), docdb::ListenOptions{}, [&](const QuerySnapshot &s) { seen.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last().docs.size() == 1; }, 20000));

    // Not awaited yet, so that the slow write is still under way when the next one starts.
    auto slow = counter->set("orders/slow", Map{{"n", Value(1)}});
    // Gives the slow write time to reach the sleep in the trigger. Without the pause orders/fast
    // might be numbered first, and the test would not show the case it is for.
    QTest::qWait(300);
    runTask(terminal->set("orders/fast", Map{{"n", Value(2)}}));
    // Waits for the slow write to commit, so that from here on both changes are on the server.
    runTask(std::move(slow));

    const QStringList all{"fast", "first", "slow"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return byId(seen.last()).keys() == all; }, 20000))
        << "the kitchen sees " << byId(seen.last()).keys().join(',').toStdString();
}

TEST_F(TwoDevices, QueriesNarrowedOnTheServerStillSeeEveryDocumentThatMatches)
{
    const docdb::Query open = orders().where("isClosed", docdb::FilterOp::Equal, Value(false));
    runTask(counter->set("orders/o1", Map{{"isClosed", Value(false)}, {"table", Value(1)}}));
    runTask(counter->set("orders/o2", Map{{"isClosed", Value(true)}, {"table", Value(2)}}));
    // A key starting with "$" changes how the server stores the whole document.
    runTask(counter->set("orders/o3", Map{{"isClosed", Value(false)}, {"$note", Value("vip")}}));
    EXPECT_EQ(byId(runTask(terminal->getQuery(open))).keys(), (QStringList{"o1", "o3"}));

    // Closed on the server without a change row the terminal could follow.
    schema->admin().exec(QByteArray("UPDATE " + schema->name().toUtf8()
                                    + ".documents SET data = jsonb_set(data, '{isClosed}', 'true')"
                                      " WHERE path = 'orders/o1'").constData());
    // The terminal's cache may still hold o1 as open, and no change row tells it otherwise. The
    // server's narrowed answer leaves o1 out, and that must win over the cached copy.
    const QuerySnapshot again = runTask(terminal->getQuery(open));
    EXPECT_EQ(byId(again).keys(), QStringList{"o3"});
    EXPECT_EQ(byId(again)["o3"], (Map{{"isClosed", Value(false)}, {"$note", Value("vip")}}));
    // The cached copy has to be corrected as well, although the query's answer did not contain o1;
    // otherwise an offline query would bring it back.
    EXPECT_EQ(runTask(terminal->getDocument("orders/o1", Source::Cache)).data["isClosed"], Value(true));
}

// Online, a new device's first snapshots are the server's answers, never its empty cache's.
TEST_F(TwoDevices, ANewDeviceOnlineFirstSeesTheServersAnswer)
{
    for (const char *id : {"o1", "o2", "o3"})
        runTask(counter->set(QStringLiteral("orders/%1").arg(QLatin1String(id)), Map{{"isClosed", Value(false)}}));
    auto newcomer = open(pgtest::serverUrl(), QStringLiteral("newcomer"));
    QList<QuerySnapshot> answers;
    QList<DocumentSnapshot> documents;
    auto listening = newcomer->listenQuery(orders().where("isClosed", docdb::FilterOp::Equal, Value(false)), {},
                                           [&](const QuerySnapshot &s) { answers.append(s); });
    auto following = newcomer->listenDocument("orders/o2", {}, [&](const DocumentSnapshot &s) { documents.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty() && !documents.isEmpty(); }, 15000));
    // Looks at the first snapshot and not the last: an empty one from the cache would soon be
    // followed by the right answer and go unnoticed.
    EXPECT_EQ(byId(answers.first()).keys(), (QStringList{"o1", "o2", "o3"}));
    EXPECT_FALSE(answers.first().metadata.isFromCache);
    EXPECT_TRUE(documents.first().exists);
    EXPECT_FALSE(documents.first().metadata.isFromCache);
}

TEST_F(TwoDevices, ADeviceBackFromBehindPrunedChangesReadsWhatItFollowsAgain)
{
    runTask(counter->set("orders/a", Map{{"status", Value("open")}}));
    QList<DocumentSnapshot> seen;
    auto listening = terminal->listenDocument("orders/a", docdb::ListenOptions{}, [&](const DocumentSnapshot &s) { seen.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last().data["status"] == Value("open"); }, 20000));

    proxy->cut();
    runTask(counter->update("orders/a", Map{{"status", Value("paid")}}));
    runTask(counter->set("orders/z", Map{}));
    // Housekeeping keeps only the newest change row.
    const QByteArray changes = schema->name().toUtf8() + ".changes";
    // Two changes were made while the terminal was away, first to a and then to z. Only the row
    // for z is left, so nothing in the log tells of a; the terminal must notice the gap and read a
    // again.
    schema->admin().exec(QByteArray("DELETE FROM " + changes + " WHERE seq < (SELECT max(seq) FROM " + changes + ")").constData());

    proxy->restore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.last().data["status"] == Value("paid"); }, 20000));
}

TEST_F(TwoDevices, ADeviceThatJoinedAnEmptyChangeLogReadsWhatChangedWhileItWasAway)
{
    // Online at position 0: the change log is empty when the terminal first reaches the server.
    EXPECT_FALSE(runTask(terminal->getDocument("orders/a", Source::Server)).exists);
    QList<DocumentSnapshot> seen;
    auto listening = terminal->listenDocument("orders/a", docdb::ListenOptions{true}, [&](const DocumentSnapshot &s) { seen.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 20000));

    proxy->cut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last().metadata.isFromCache; }, 20000));
    // The first row of the log is written while the terminal is away. Position 0 has to count as a
    // real place to resume from; taken as "no position yet", it could make the device start at the
    // end of the log and miss this change.
    runTask(counter->set("orders/a", Map{{"status", Value("paid")}}));
    proxy->restore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.last().data["status"] == Value("paid"); }, 20000));
}

TEST_F(TwoDevices, ASilentNetworkSendsTheDeviceOfflineInsteadOfHangingIt)
{
    // Two seconds in place of fifteen, since the read below has to sit out this limit before it
    // turns to the cache.
    terminal = openTerminal(std::chrono::milliseconds(2000));
    runTask(terminal->set("orders/o1", Map{{"n", Value(1)}}));
    EXPECT_TRUE(runTask(terminal->getDocument("orders/o1")).exists);

    // Packets vanish: no error ever comes back on the open connection.
    proxy->stall();
    const DocumentSnapshot cached = runTask(terminal->getDocument("orders/o1"));
    EXPECT_TRUE(cached.metadata.isFromCache);
    EXPECT_EQ(cached.data["n"], Value(1));
    // Returns although no answer comes from the server: the write is queued, as the pending count
    // of 1 shows.
    runTask(terminal->set("orders/o2", Map{{"n", Value(2)}}));
    EXPECT_EQ(runTask(terminal->pendingWriteCount()), 1);

    proxy->resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(terminal->pendingWriteCount()) == 0; }, 20000));
    EXPECT_EQ(runTask(counter->getDocument("orders/o2")).data["n"], Value(2));
}

TEST_F(TwoDevices, DataNestedToTheLimitSurvivesTheOfflineQueueAndARestart)
{
    // Wraps a serverTimestamp marker in maps up to the limit, with plain and "$" keys taking
    // turns, so that both ways of storing a map occur at depth.
    Value deepest(Value::serverTimestamp());
    for (int i = 0; i < docdb::valueRules::maxNesting; ++i)
        deepest = i % 2 ? Value(Map{{"$k", deepest}}) : Value(Map{{"k", deepest}});
    runTask(terminal->set("orders/o1", Map{{"n", Value(0)}}));
    proxy->cut();
    runTask(terminal->set("orders/deep", Map{{"$v", deepest}}));
    // A second write behind the deep one shows that the deep one does not hold up the queue.
    runTask(terminal->update("orders/o1", Map{{"n", Value::increment(qint64(1))}}));
    // From here on both writes exist only on disk and have to be read back from there.
    terminal.reset();
    terminal = openTerminal();
    EXPECT_EQ(runTask(terminal->pendingWriteCount()), 2);

    proxy->restore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(terminal->pendingWriteCount()) == 0; }, 15000));
    const Map stored = runTask(counter->getDocument("orders/deep")).data;
    Value inner = stored.value("$v");
    for (int i = 0; i < docdb::valueRules::maxNesting && inner.isMap(); ++i) {
        // The child is copied out first, because it lives inside the map that inner owns and that
        // the next line replaces.
        const Value next = inner.asMap()->first();
        inner = next;
    }
    // Unwrapping every level must end at a real time: the marker was resolved at full depth.
    EXPECT_TRUE(inner.isTimestamp());
    EXPECT_EQ(runTask(counter->getDocument("orders/o1")).data["n"], Value(1));
}

TEST_F(TwoDevices, AQueuedWriteThatCannotBeReadIsDroppedAndTheOthersAreSent)
{
    runTask(terminal->set("orders/o1", Map{{"n", Value(1)}}));
    proxy->cut();
    runTask(terminal->set("orders/o2", Map{{"n", Value(2)}}));
    // The store is closed before the test writes to its cache file through SQLite.
    terminal.reset();

    // Queued by an older version with data nested past today's limit.
    const QDir folder(cacheDir.filePath("terminal"));
    const QStringList files = folder.entryList({"*.sqlite"});
    ASSERT_EQ(files.size(), 1);
    const int deep = docdb::valueRules::maxNesting + 1;
    const QByteArray writes = "[{\"kind\":\"set\",\"path\":\"orders/bad\",\"data\":{\"v\":" + QByteArray("[").repeated(deep)
        + QByteArray("]").repeated(deep) + "}}]";
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.filePath(files[0])).constData(), &db), SQLITE_OK);
    const QByteArray insert = "INSERT INTO pending(write_id, writes) VALUES ('old', '" + writes + "')";
    // The row lands in the queue behind the write of o2 and ahead of the later one of o3.
    EXPECT_EQ(sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    terminal = openTerminal();
    // The queue table was given two rows, but the unreadable one does not count, or the wait for
    // zero below could never end.
    EXPECT_EQ(runTask(terminal->pendingWriteCount()), 1);
    runTask(terminal->set("orders/o3", Map{{"n", Value(3)}}));
    proxy->restore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(terminal->pendingWriteCount()) == 0; }, 15000));
    EXPECT_EQ(byId(runTask(counter->getQuery(orders()))).keys(), (QStringList{"o1", "o2", "o3"}));
}

TEST_F(TwoDevices, ADamagedDocumentFailsItsReadsButOnlyDropsOutOfQueries)
{
    runTask(counter->set("orders/o1", Map{{"isClosed", Value(false)}}));
    runTask(counter->set("orders/o2", Map{{"isClosed", Value(false)}}));
    runTask(counter->set("orders/o3", Map{{"isClosed", Value(false)}}));
    // Stored by hand: an unknown tag, and arrays nested past the limit.
    const QByteArray documents = schema->name().toUtf8() + ".documents";
    // "$what" is not a tag the decoder knows. The value is still valid jsonb, so the server
    // accepts it and the failure shows only on reading.
    schema->admin().exec(QByteArray("UPDATE " + documents + " SET data = '{\"isClosed\": false, \"v\": {\"$what\": 1}}'"
                                    " WHERE path = 'orders/o2'").constData());
    const int deep = docdb::valueRules::maxNesting + 1;
    schema->admin().exec(QByteArray("UPDATE " + documents + " SET data = jsonb_build_object('isClosed', false, 'v', $1::jsonb)"
                                    " WHERE path = 'orders/o3'").constData(),
                         {QByteArray("[").repeated(deep) + QByteArray("]").repeated(deep)});

    // Both the plain query and the one narrowed on the server have to leave the damaged documents
    // out; isClosed is still false in each, so the filter alone would pass them.
    for (const docdb::Query &query : {orders(), orders().where("isClosed", docdb::FilterOp::Equal, Value(false))}) {
        EXPECT_EQ(byId(runTask(terminal->getQuery(query))).keys(), QStringList{"o1"});
        // The counter wrote good versions of o2 and o3 itself; these must not stand in for the
        // damaged ones.
        EXPECT_EQ(byId(runTask(counter->getQuery(query))).keys(), QStringList{"o1"});
    }
    QList<QuerySnapshot> seen;
    auto listening = terminal->listenQuery(orders(), docdb::ListenOptions{}, [&](const QuerySnapshot &s) { seen.append(s); });
    runTask(counter->set("orders/o4", Map{{"isClosed", Value(true)}}));
    // The listener has to keep working next to the damaged documents and still deliver the new
    // one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && byId(seen.last()).keys() == QStringList({"o1", "o4"}); }, 5000));
    // A read of a single document cannot leave it out as a query can, so it has to report the
    // damage.
    for (const QString &path : {QStringLiteral("orders/o2"), QStringLiteral("orders/o3")})
        EXPECT_EQ(errorCode([&] { runTask(terminal->getDocument(path, Source::Server)); }), docdb::codes::dataLoss);
}

// Losing the answers named by `commands`, increments and transactions through the terminal:
// every increment lands once, and every transaction reported committed or failed is so.
void TwoDevices::checkCommitsApplyOnce(const QList<QByteArray> &commands, int increments, int transactions)
{
    // The starting values go through the counter, which does not use the proxy and so loses no
    // answers.
    runTask(counter->set("orders/n", Map{{"n", Value(0)}}));
    runTask(counter->set("orders/tx", Map{{"n", Value(0)}}));
    // Connections opened from now on lose one such answer in twenty; a silent one is given up
    // after a second.
    proxy->loseAnswers(0.05, commands);
    // Opened again so that its connections are new ones, which the losses apply to.
    terminal = openTerminal(std::chrono::milliseconds(1000));

    // No error is expected here: an update whose answer is lost may wait in the queue, but must
    // not count twice when it is sent again.
    for (int i = 0; i < increments; ++i)
        runTask(terminal->update("orders/n", Map{{"n", Value::increment(qint64(1))}}));

    QStringList committed;
    QStringList failed;
    int unknown = 0;
    for (int i = 0; i < transactions; ++i) {
        // Each transaction leaves a document of its own in the same commit that raises the shared
        // number, so the marks show afterwards exactly which transactions were applied.
        const QString mark = QStringLiteral("marks/%1").arg(i);
        try {
            runTask(terminal->runTransaction([mark](docdb::Transaction &tx) -> QCoro::Task<void> {
                const DocumentSnapshot current = co_await tx.get("orders/tx");
                // Adds one to the value just read instead of using an increment, so a commit based
                // on an outdated read would lose a count.
                tx.set("orders/tx", Map{{"n", Value(current.data.value("n").toInteger() + 1)}});
                tx.set(mark, Map{});
            }));
            committed << mark;
        } catch (const CloudError &error) {
            // With this code the store says that it could not learn the outcome. Such transactions
            // are only counted, as neither claim can be held against them.
            if (error.code() == docdb::codes::unknown)
                ++unknown;
            else
                failed << mark;
            // Offline now: the next one waits for the device to try the server again.
            QTest::qWait(300);
        }
    }

    // Writes queued after a lost answer go out when the doorbell rings.
    for (int wait = 0; wait < 150 && runTask(terminal->pendingWriteCount()) > 0; ++wait) {
        runTask(counter->set("orders/doorbell", Map{{"at", Value::serverTimestamp()}}));
        QTest::qWait(200);
    }
    ASSERT_EQ(runTask(terminal->pendingWriteCount()), 0);
    // A run in which no answer was lost would pass without having tested anything.
    EXPECT_GT(proxy->lostAnswers(), 0);

    EXPECT_EQ(runTask(counter->getDocument("orders/n", Source::Server)).data["n"].toInteger(), increments);
    EXPECT_EQ(runTask(terminal->getDocument("orders/n")).data["n"].toInteger(), increments);
    docdb::Query marks;
    marks.collectionPath = "marks";
    const QStringList applied = byId(runTask(counter->getQuery(marks, Source::Server))).keys();
    for (const QString &mark : std::as_const(committed))
        EXPECT_TRUE(applied.contains(mark.section('/', 1))) << mark.toStdString() << " reported committed, not applied";
    for (const QString &mark : std::as_const(failed))
        EXPECT_FALSE(applied.contains(mark.section('/', 1))) << mark.toStdString() << " reported failed, applied";
    // Every applied transaction raised n by one and left one mark, so the two must agree whatever
    // was reported, the unknown ones included.
    EXPECT_EQ(runTask(counter->getDocument("orders/tx", Source::Server)).data["n"].toInteger(), applied.size());
    EXPECT_EQ(committed.size() + failed.size() + unknown, transactions);
    // Keeps the test from passing when nearly everything failed: of 100 transactions at least 51
    // must be reported committed.
    EXPECT_GT(committed.size(), transactions / 2);
    std::printf("lost answers %d; transactions committed %lld, failed %lld, unknown %d\n", proxy->lostAnswers(),
                qint64(committed.size()), qint64(failed.size()), unknown);
}

TEST_F(TwoDevices, CommitsWhoseAnswerIsLostApplyOnceAndReportWhatHappened)
{
    // Only answers to COMMIT are lost, so the work may already be applied when the device stops
    // hearing from the server.
    checkCommitsApplyOnce({"COMMIT"}, 400, 100);
}

TEST_F(TwoDevices, CommitsCutOffBeforeTheirCommitAreRetriedOnceOrReportedFailed)
{
    // With INSERT and UPDATE in the list the link can also fail before COMMIT is sent, when
    // nothing has been applied and trying again is right.
    checkCommitsApplyOnce({"COMMIT", "INSERT", "UPDATE"}, 150, 60);
}

TEST(PostgresStoreOptions, OnlyPlainSchemaNamesReachTheSql)
{
    for (const QString &bad : {QStringLiteral("orders; DROP TABLE x"), QStringLiteral("Caps"), QStringLiteral("a\"b"),
                               QStringLiteral("")}) {
        docdb::PostgresStoreOptions options;
        // No server is needed: the name has to be refused in the constructor with invalidArgument,
        // whatever the connection string says. This test therefore also runs when the others are
        // skipped.
        options.connectionString = "postgresql:///postgres?host=/nonexistent-orvanel";
        options.schema = bad;
        EXPECT_EQ(errorCode([&] { PostgresDocumentStore store(options); }), docdb::codes::invalidArgument)
            << bad.toStdString();
    }
}

} // namespace
