/*
 * Runs RemoteDocumentStore against a real document server process to see what a device does when
 * its connection is cut, goes silent or loses answers. The counter talks to the server directly
 * and shows what is really stored there; the terminal goes through a LinkProxy that a test can
 * disturb. What the terminal writes while cut off waits in a queue in its cache file, outlives a
 * restart and is sent once the proxy lets it through. That happens in the background, so tests
 * call waitUntilSent after restoring the proxy and before comparing the two devices. A last
 * fixture starts the server with a small limit on its answers.
 */
#include "cloud_error_code.h"
#include "link_proxy.h"

#include "platform/docdb/cache/local_cache.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/value_rules.h"
#include "platform/docdb/wire/wire_codec.h"

#include "support/document_server_process.h"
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
using docdb::QuerySnapshot;
using docdb::Source;
using docdb::Value;
using docdb::remote::RemoteDocumentStore;
using testsupport::DocumentServerProcess;
using testsupport::runTask;

namespace {

docdb::Query orders()
{
    docdb::Query query;
    query.collectionPath = QStringLiteral("orders");
    return query;
}

// Sorted by id, so that two answers compare equal whatever order their documents came in, and
// keys() can be held against a sorted list.
QMap<QString, Map> byId(const QuerySnapshot &snapshot)
{
    QMap<QString, Map> out;
    for (const auto &doc : snapshot.docs)
        out.insert(doc.id(), doc.data);
    return out;
}

DocumentServerProcess::Options openRules()
{
    DocumentServerProcess::Options options;
    options.openRules = true;
    return options;
}

// Two devices on one document server: the counter reaches it directly, the terminal
// through a proxy the test can cut. Each keeps its own cache folder.
class DevicesOnTheServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        // Each step needs the one before: the proxy forwards to the server's port, and the
        // terminal's link points at the proxy.
        server.emplace(openRules());
        proxy.emplace(server->port());
        counter = open(server->url(), QStringLiteral("counter"));
        terminal = openTerminal();
    }
    void TearDown() override
    {
        // Taken down from the outside in. The terminal's link is owned by the store and by
        // terminalLink together, so it ends only when both let go, and that has to happen before
        // the proxy and the server disappear. After a skipped SetUp there is nothing to reset, and
        // these calls do nothing.
        counter.reset();
        terminal.reset();
        terminalLink.reset();
        proxy.reset();
        server.reset();
    }

    std::unique_ptr<RemoteDocumentStore> open(const QUrl &url, const QString &device,
                                              std::chrono::milliseconds responseTimeout = std::chrono::seconds(15))
    {
        return openOn(linkTo(url, responseTimeout), device);
    }
    // The link is also kept in terminalLink, so that a test can ask whether it is connected. The
    // cache folder is the same each time, so a terminal opened again finds the documents and the
    // queue of the one before.
    std::unique_ptr<RemoteDocumentStore> openTerminal(std::chrono::milliseconds responseTimeout = std::chrono::seconds(15))
    {
        terminalLink = linkTo(proxy->url(), responseTimeout);
        return openOn(terminalLink, QStringLiteral("terminal"));
    }
    static std::shared_ptr<docdb::remote::RemoteLink> linkTo(const QUrl &url, std::chrono::milliseconds responseTimeout)
    {
        docdb::remote::LinkOptions link;
        link.url = url;
        link.responseTimeout = responseTimeout;
        return std::make_shared<docdb::remote::RemoteLink>(link);
    }
    std::unique_ptr<RemoteDocumentStore> openOn(std::shared_ptr<docdb::remote::RemoteLink> link, const QString &device)
    {
        docdb::remote::RemoteStoreOptions options;
        options.link = std::move(link);
        // The server's own address for both devices, although the terminal's link goes to the
        // proxy.
        options.serverUrl = server->url();
        options.cacheFolder = cacheDir.filePath(device);
        return std::make_unique<RemoteDocumentStore>(options);
    }
    // Gives an empty string unless there is exactly one cache file, so a test cannot open the
    // wrong one by chance.
    QString terminalCacheFile()
    {
        const QDir folder(cacheDir.filePath("terminal"));
        const QStringList files = folder.entryList({"*.sqlite"});
        return files.size() == 1 ? folder.filePath(files[0]) : QString();
    }
    // An empty queue means that the server has dealt with each write, not that it accepted them: a
    // write refused for good leaves the queue too.
    void waitUntilSent()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(terminal->pendingWriteCount()) == 0; }, 30000));
    }

    void checkCommitsApplyOnce(const QStringList &ops, int increments, int transactions);

    QTemporaryDir cacheDir;
    std::optional<DocumentServerProcess> server;
    std::optional<LinkProxy> proxy;
    std::unique_ptr<RemoteDocumentStore> counter;
    std::unique_ptr<RemoteDocumentStore> terminal;
    std::shared_ptr<docdb::remote::RemoteLink> terminalLink;
};

TEST_F(DevicesOnTheServer, ACutOffDeviceWorksFromItsCacheThenBothConverge)
{
    runTask(counter->set("orders/shared", Map{{"table", Value(4)}, {"status", Value("open")}}));
    runTask(terminal->set("orders/t1", Map{{"by", Value("terminal")}}));
    EXPECT_TRUE(runTask(terminal->getDocument("orders/shared")).exists);

    QList<QuerySnapshot> seen;
    auto listening = terminal->listenQuery(orders(), docdb::ListenOptions{true}, [&](const QuerySnapshot &s) { seen.append(s); });
    // Both documents have to have reached the terminal before the cut, since everything it shows
    // afterwards comes from its cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last().docs.size() == 2; }, 20000));

    proxy->cut();
    // The listener learns it now answers from the cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last().metadata.isFromCache; }, 20000));

    // Offline: reads from the cache, plain writes queued, transactions refused.
    const DocumentSnapshot cached = runTask(terminal->getDocument("orders/shared"));
    EXPECT_TRUE(cached.metadata.isFromCache);
    EXPECT_EQ(cached.data["table"], Value(4));
    EXPECT_EQ(errorCode([&] { runTask(terminal->getDocument("orders/shared", Source::Server)); }), docdb::codes::unavailable);
    // With no cached copy the device cannot know whether the document exists, so it reports an
    // error instead of a snapshot that says it does not.
    EXPECT_EQ(errorCode([&] { runTask(terminal->getDocument("orders/never-seen")); }), docdb::codes::unavailable);
    EXPECT_EQ(errorCode([&] {
                  runTask(terminal->runTransaction([](docdb::Transaction &tx) -> QCoro::Task<void> {
                      co_await tx.get("orders/shared");
                      tx.set("orders/shared", Map{});
                  }));
              }),
              docdb::codes::unavailable);

    runTask(terminal->set("orders/t2", Map{{"by", Value("terminal")}, {"at", Value::serverTimestamp()}}));
    // One update with a plain value and an increment. The document has no "covers" yet, so the
    // increment counts from nothing and gives 2.
    runTask(terminal->update("orders/shared", Map{{"status", Value("paid")}, {"covers", Value::increment(qint64(2))}}));
    runTask(terminal->remove("orders/t1"));
    // Meanwhile the counter goes on, on the server.
    runTask(counter->set("orders/c1", Map{{"by", Value("counter")}}));
    // Changes another field of the document the terminal has just changed offline. If the terminal
    // later sent its whole copy instead of the changed fields, this note would be lost.
    runTask(counter->update("orders/shared", Map{{"note", Value("sans gluten")}}));

    // Two documents: "shared" and the new "t2". "t1" is removed here already, and the terminal
    // cannot know of the counter's "c1" yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last().docs.size() == 2 && seen.last().metadata.hasPendingWrites; }, 20000));
    const DocumentSnapshot pending = runTask(terminal->getDocument("orders/shared"));
    EXPECT_TRUE(pending.metadata.hasPendingWrites);
    EXPECT_EQ(pending.data["status"], Value("paid"));

    // A restart while offline: the queue and the cache are still there.
    listening.remove();
    // The old store is closed before another one opens the same cache folder, as in a real
    // restart.
    terminal.reset();
    terminal = openTerminal();
    // The set of "t2", the update of "shared" and the removal of "t1".
    EXPECT_EQ(runTask(terminal->pendingWriteCount()), 3);
    EXPECT_EQ(runTask(terminal->getDocument("orders/t2")).data["by"], Value("terminal"));

    proxy->restore();
    waitUntilSent();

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
    // The table comes from the first write, status and covers from the terminal's queue, and the
    // note from the counter's update made during the cut.
    EXPECT_EQ(onCounter["shared"],
              (Map{{"table", Value(4)}, {"status", Value("paid")}, {"covers", Value(2)}, {"note", Value("sans gluten")}}));
    // The queue held a placeholder, which became a real time when the write reached the server.
    EXPECT_TRUE(onCounter["t2"]["at"].isTimestamp());
    EXPECT_FALSE(runTask(terminal->getQuery(orders())).metadata.isFromCache);
}

TEST_F(DevicesOnTheServer, AQueuedBatchTheServerAlreadyAppliedIsNotAppliedTwice)
{
    runTask(terminal->set("orders/n", Map{{"n", Value(0)}}));
    proxy->cut();
    runTask(terminal->update("orders/n", Map{{"n", Value::increment(qint64(1))}}));
    // The increment shows at once: the cached 0 with the waiting 1 on top.
    EXPECT_EQ(runTask(terminal->getDocument("orders/n")).data["n"], Value(1));

    // As when the connection broke after the server committed, before the device heard it.
    const QString file = terminalCacheFile();
    ASSERT_FALSE(file.isEmpty());
    // Reads the terminal's own cache file to learn the id and the writes of the batch that is
    // waiting in it.
    const auto queued = docdb::LocalCache(file).pending();
    ASSERT_EQ(queued.size(), 1);
    {
        docdb::remote::LinkOptions options;
        options.url = server->url();
        docdb::remote::RemoteLink direct(options);
        // Sends the waiting batch by hand over a link that bypasses the proxy, with its writeId as
        // the commitId. By that id the server can recognise the batch when the terminal sends it
        // later; with another id it would be a new commit, and n would end at 2.
        const QCborMap commit{{QStringLiteral("commitId"), queued[0].writeId},
                              {QStringLiteral("writes"), docdb::wire::encodeWrites(queued[0].writes)},
                              {QStringLiteral("preconditions"), QCborArray()}};
        EXPECT_TRUE(runTask(direct.call(QStringLiteral("commit"), commit)).toMap().value(QStringLiteral("applied")).toBool());
    }
    EXPECT_EQ(runTask(counter->getDocument("orders/n")).data["n"], Value(1));

    proxy->restore();
    waitUntilSent();
    // The batch has now reached the server twice, once by hand and once from the queue, and has
    // counted once.
    EXPECT_EQ(runTask(counter->getDocument("orders/n")).data["n"], Value(1));
    EXPECT_EQ(runTask(terminal->getDocument("orders/n")).data["n"], Value(1));
}

// A document that stopped matching on the server while nobody here listened leaves the
// device's answer, and its cached copy is read again.
TEST_F(DevicesOnTheServer, AQueryForgetsWhatStoppedMatchingUnseen)
{
    const docdb::Query open = orders().where("isClosed", docdb::FilterOp::Equal, Value(false));
    runTask(counter->set("orders/o1", Map{{"isClosed", Value(false)}, {"table", Value(1)}}));
    runTask(counter->set("orders/o2", Map{{"isClosed", Value(true)}, {"table", Value(2)}}));
    runTask(counter->set("orders/o3", Map{{"isClosed", Value(false)}, {"$note", Value("vip")}}));
    EXPECT_EQ(byId(runTask(terminal->getQuery(open))).keys(), (QStringList{"o1", "o3"}));

    // The answer changes in three ways while the terminal has no listener: "o1" stops matching,
    // "o3" is deleted and "o4" is new. The next query is the terminal's first chance to learn of
    // it.
    runTask(counter->update("orders/o1", Map{{"isClosed", Value(true)}}));
    runTask(counter->remove("orders/o3"));
    runTask(counter->set("orders/o4", Map{{"isClosed", Value(false)}}));
    EXPECT_EQ(byId(runTask(terminal->getQuery(open))).keys(), QStringList{"o4"});
    // The cache has to agree with the server's last answer. Its old copies of "o1" and "o3" still
    // said isClosed is false, and would match if they were left as they were.
    EXPECT_EQ(byId(runTask(terminal->getQuery(open, Source::Cache))).keys(), QStringList{"o4"});
    // "o1" stays in the cache with its new value, because it still exists; "o3" is known to be
    // gone.
    EXPECT_EQ(runTask(terminal->getDocument("orders/o1", Source::Cache)).data["isClosed"], Value(true));
    EXPECT_FALSE(runTask(terminal->getDocument("orders/o3", Source::Cache)).exists);
}

// Online, a new device's first snapshots are the server's answers, never its empty cache's.
TEST_F(DevicesOnTheServer, ANewDeviceOnlineFirstSeesTheServersAnswer)
{
    for (const char *id : {"o1", "o2", "o3"})
        runTask(counter->set(QStringLiteral("orders/%1").arg(QLatin1String(id)), Map{{"isClosed", Value(false)}}));
    // Opened with a cache folder of its own that is still empty. The listeners are attached right
    // after, when a hasty answer could come only from that cache.
    auto newcomer = open(server->url(), QStringLiteral("newcomer"));
    QList<QuerySnapshot> answers;
    QList<DocumentSnapshot> documents;
    auto listening = newcomer->listenQuery(orders().where("isClosed", docdb::FilterOp::Equal, Value(false)), {},
                                           [&](const QuerySnapshot &s) { answers.append(s); });
    auto following = newcomer->listenDocument("orders/o2", {}, [&](const DocumentSnapshot &s) { documents.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty() && !documents.isEmpty(); }, 15000));
    // The first snapshot is checked, not the last: an empty one followed by the right one would
    // otherwise go unnoticed.
    EXPECT_EQ(byId(answers.first()).keys(), (QStringList{"o1", "o2", "o3"}));
    EXPECT_FALSE(answers.first().metadata.isFromCache);
    EXPECT_TRUE(documents.first().exists);
    EXPECT_FALSE(documents.first().metadata.isFromCache);
}

// The server's change log is cut short while the terminal is away, so the log can no longer tell
// it what it missed. It has to read again what its two listeners follow, the document and the
// query.
TEST_F(DevicesOnTheServer, ADeviceBackFromBehindPrunedChangesReadsWhatItFollowsAgain)
{
    runTask(counter->set("orders/a", Map{{"status", Value("open")}}));
    QList<DocumentSnapshot> seen;
    QList<QuerySnapshot> answers;
    auto listening = terminal->listenDocument("orders/a", docdb::ListenOptions{}, [&](const DocumentSnapshot &s) { seen.append(s); });
    auto querying = terminal->listenQuery(orders(), {}, [&](const QuerySnapshot &s) { answers.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last().data["status"] == Value("open"); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty() && answers.last().docs.size() == 1; }, 20000));

    proxy->cut();
    runTask(counter->update("orders/a", Map{{"status", Value("paid")}}));
    // Written after the update of "a", so that the newest change row is about "z" and the one
    // about "a" is among those deleted below.
    runTask(counter->set("orders/z", Map{}));
    // Housekeeping keeps only the newest change row.
    docdb::PgConnection admin(DocumentServerProcess::databaseUrl(), QString());
    admin.connect();
    // The table is named with the schema of this test's own server, so the deletion stays within
    // it.
    const QByteArray changes = server->schema().toUtf8() + ".changes";
    // With rows 1, 2 and 3 in the table, max(seq) is 3 and row 3 alone is kept.
    admin.exec(QByteArray("DELETE FROM " + changes + " WHERE seq < (SELECT max(seq) FROM " + changes + ")").constData());

    proxy->restore();
    // No remaining change row speaks of this update, so the new status can come only from reading
    // the document again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.last().data["status"] == Value("paid"); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return byId(answers.last()).keys() == QStringList({"a", "z"}); }, 20000));
}

TEST_F(DevicesOnTheServer, ADeviceThatJoinedAnEmptyChangeLogReadsWhatChangedWhileItWasAway)
{
    // Nothing has been written by this test yet, so the terminal joins before there is a first
    // change to remember its place by. Asking the server also makes sure that it has really been
    // connected.
    EXPECT_FALSE(runTask(terminal->getDocument("orders/a", Source::Server)).exists);
    QList<DocumentSnapshot> seen;
    auto listening = terminal->listenDocument("orders/a", docdb::ListenOptions{true}, [&](const DocumentSnapshot &s) { seen.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 20000));

    proxy->cut();
    // The write below must fall into the time when the terminal is away, so the test first waits
    // until the terminal has noticed the cut.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last().metadata.isFromCache; }, 20000));
    runTask(counter->set("orders/a", Map{{"status", Value("paid")}}));
    proxy->restore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.last().data["status"] == Value("paid"); }, 20000));
    EXPECT_FALSE(seen.last().metadata.isFromCache);
}

TEST_F(DevicesOnTheServer, ASilentNetworkSendsTheDeviceOfflineInsteadOfHangingIt)
{
    // Two seconds instead of fifteen, so that the silence is noticed soon; the terminal made by
    // SetUp is replaced.
    terminal = openTerminal(std::chrono::milliseconds(2000));
    runTask(terminal->set("orders/o1", Map{{"n", Value(1)}}));
    EXPECT_TRUE(runTask(terminal->getDocument("orders/o1")).exists);

    // Packets vanish: no error ever comes back on the open connection.
    proxy->stall();
    // The link first has to give the server up after its timeout; then the cached copy answers.
    // The caller gets a document marked as cached, not an error and not an endless wait.
    const DocumentSnapshot cached = runTask(terminal->getDocument("orders/o1"));
    EXPECT_TRUE(cached.metadata.isFromCache);
    EXPECT_EQ(cached.data["n"], Value(1));
    EXPECT_EQ(byId(runTask(terminal->getQuery(orders()))).keys(), QStringList{"o1"});
    EXPECT_EQ(errorCode([&] { runTask(terminal->getDocument("orders/o1", Source::Server)); }), docdb::codes::unavailable);
    // The write returns although nothing can be sent, and is counted as waiting on the next line.
    runTask(terminal->set("orders/o2", Map{{"n", Value(2)}}));
    EXPECT_EQ(runTask(terminal->pendingWriteCount()), 1);

    proxy->resume();
    waitUntilSent();
    EXPECT_EQ(runTask(counter->getDocument("orders/o2")).data["n"], Value(2));
}

TEST_F(DevicesOnTheServer, DataNestedToTheLimitSurvivesTheOfflineQueueAndARestart)
{
    Value deepest(Value::serverTimestamp());
    // Built from the inside out: each round wraps the value in a map with one field, named "k" in
    // round 0, "$k" in round 1 and so on in turn. The timestamp placeholder ends up under
    // maxNesting maps.
    for (int i = 0; i < docdb::valueRules::maxNesting; ++i)
        deepest = i % 2 ? Value(Map{{"$k", deepest}}) : Value(Map{{"k", deepest}});
    runTask(terminal->set("orders/o1", Map{{"n", Value(0)}}));
    proxy->cut();
    runTask(terminal->set("orders/deep", Map{{"$v", deepest}}));
    // Waits in the queue behind the deep document, so it also shows that the deep one does not
    // hold up what follows.
    runTask(terminal->update("orders/o1", Map{{"n", Value::increment(qint64(1))}}));
    terminal.reset();
    terminal = openTerminal();
    EXPECT_EQ(runTask(terminal->pendingWriteCount()), 2);

    proxy->restore();
    waitUntilSent();
    const Map stored = runTask(counter->getDocument("orders/deep")).data;
    Value inner = stored.value("$v");
    for (int i = 0; i < docdb::valueRules::maxNesting && inner.isMap(); ++i) {
        // Copied out first, because first() refers into the map that inner holds, and assigning to
        // inner would replace that map while it is being read.
        const Value next = inner.asMap()->first();
        inner = next;
    }
    // The placeholder was found and replaced even at the deepest level, after going through the
    // cache file and a restart.
    EXPECT_TRUE(inner.isTimestamp());
    EXPECT_EQ(runTask(counter->getDocument("orders/o1")).data["n"], Value(1));
}

TEST_F(DevicesOnTheServer, AQueuedWriteThatCannotBeReadIsDroppedAndTheOthersAreSent)
{
    runTask(terminal->set("orders/o1", Map{{"n", Value(1)}}));
    proxy->cut();
    runTask(terminal->set("orders/o2", Map{{"n", Value(2)}}));
    // The store is closed so that the file can be changed from outside and is read afresh
    // afterwards.
    terminal.reset();

    // Damaged on disk: not CBOR, and CBOR that is no list of writes.
    const QString file = terminalCacheFile();
    ASSERT_FALSE(file.isEmpty());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // The two rows land behind the waiting write of "o2", and "o3" is queued after them. A damaged
    // row that blocked the queue would therefore keep "o3" from the server.
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO pending(write_id, writes) VALUES ('bad1', x'ff00ff'), ('bad2', x'a0')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    terminal = openTerminal();
    // Only the write of "o2" is left; the two damaged rows are not counted, or waitUntilSent could
    // not reach zero.
    EXPECT_EQ(runTask(terminal->pendingWriteCount()), 1);
    runTask(terminal->set("orders/o3", Map{{"n", Value(3)}}));
    proxy->restore();
    waitUntilSent();
    EXPECT_EQ(byId(runTask(counter->getQuery(orders()))).keys(), (QStringList{"o1", "o2", "o3"}));
}

// A queued write the server refuses for good leaves the queue; the device then shows the
// server's version again instead of its own.
TEST_F(DevicesOnTheServer, AQueuedWriteTheServerRefusesGivesWayToTheServersVersion)
{
    runTask(terminal->set("orders/o1", Map{{"n", Value(1)}}));
    proxy->cut();
    // An update needs a document to change. The counter removes "o1" below, so the server has to
    // refuse this one when it arrives.
    runTask(terminal->update("orders/o1", Map{{"n", Value(2)}}));
    // Queued behind the refused update, to show that the refusal does not stop the writes after
    // it. A set creates its document, so this one can succeed.
    runTask(terminal->set("orders/o2", Map{{"n", Value(2)}}));
    runTask(counter->remove("orders/o1"));
    proxy->restore();
    waitUntilSent();
    // Read from the cache alone: the terminal has to drop its own n = 2 there as well, not just
    // the queue entry.
    EXPECT_FALSE(runTask(terminal->getDocument("orders/o1", Source::Cache)).exists);
    EXPECT_EQ(runTask(counter->getDocument("orders/o2")).data["n"], Value(2));
}

// Losing the answers to requests named by `ops`, increments and transactions through the
// terminal: every increment lands once, and every transaction reported committed or failed is so.
void DevicesOnTheServer::checkCommitsApplyOnce(const QStringList &ops, int increments, int transactions)
{
    // Written by the counter, which does not pass through the proxy, so the starting values are in
    // place before any answer is lost.
    runTask(counter->set("orders/n", Map{{"n", Value(0)}}));
    runTask(counter->set("orders/tx", Map{{"n", Value(0)}}));
    // One such answer in twenty is lost; a silent connection is given up after a second.
    proxy->loseAnswers(0.05, ops);
    terminal = openTerminal(std::chrono::milliseconds(1000));

    for (int i = 0; i < increments; ++i)
        runTask(terminal->update("orders/n", Map{{"n", Value::increment(qint64(1))}}));

    QStringList committed;
    QStringList failed;
    int unknown = 0;
    for (int i = 0; i < transactions; ++i) {
        // Each transaction also writes a document of its own in the same commit as the count. The
        // marks found at the end tell which transactions really happened, whatever the terminal
        // was told.
        const QString mark = QStringLiteral("marks/%1").arg(i);
        try {
            runTask(terminal->runTransaction([mark](docdb::Transaction &tx) -> QCoro::Task<void> {
                const DocumentSnapshot current = co_await tx.get("orders/tx");
                tx.set("orders/tx", Map{{"n", Value(current.data.value("n").toInteger() + 1)}});
                tx.set(mark, Map{});
            }));
            committed << mark;
        } catch (const CloudError &error) {
            // A re-sent commit shares its connection with the replay of the queued
            // increments: the loss of any of their answers silences it too, so a few
            // transactions run out of reconnects and are told "unknown".
            if (error.code() == docdb::codes::unknown)
                ++unknown;
            else
                failed << mark;
            // Offline now: the next one waits for the device to reach the server again.
            ASSERT_TRUE(QTest::qWaitFor([&] { return terminalLink->isConnected(); }, 20000));
        }
    }

    waitUntilSent();
    // Without a single lost answer the run would have shown nothing.
    EXPECT_GT(proxy->lostAnswers(), 0);

    // One number covers both mistakes: an increment applied twice would make it too high, a lost
    // one too low.
    EXPECT_EQ(runTask(counter->getDocument("orders/n", Source::Server)).data["n"].toInteger(), increments);
    // The terminal may still answer from an older copy for a moment, so its value is awaited while
    // the server's is checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runTask(terminal->getDocument("orders/n")).data["n"].toInteger() == increments; },
                                20000));
    docdb::Query marks;
    marks.collectionPath = "marks";
    // The ids alone, such as "7" for "marks/7"; section('/', 1) below cuts the recorded names down
    // to the same form.
    const QStringList applied = byId(runTask(counter->getQuery(marks, Source::Server))).keys();
    for (const QString &mark : std::as_const(committed))
        EXPECT_TRUE(applied.contains(mark.section('/', 1))) << mark.toStdString() << " reported committed, not applied";
    // "Failed" is a promise that nothing was written, so a mark here would be a wrong report. A
    // transaction told "unknown" promises neither, and is checked only through the totals.
    for (const QString &mark : std::as_const(failed))
        EXPECT_FALSE(applied.contains(mark.section('/', 1))) << mark.toStdString() << " reported failed, applied";
    // Every applied transaction left one mark and added one to n in the same commit, so the two
    // agree, including those that were reported as unknown.
    EXPECT_EQ(runTask(counter->getDocument("orders/tx", Source::Server)).data["n"].toInteger(), applied.size());
    EXPECT_EQ(committed.size() + failed.size() + unknown, transactions);
    // If nearly everything ended as "unknown", the checks above would pass without saying much. Of
    // 100 transactions at least 51 have to be reported as committed.
    EXPECT_GT(committed.size(), transactions / 2);
    std::printf("lost answers %d; transactions committed %lld, failed %lld, unknown %d\n", proxy->lostAnswers(),
                qint64(committed.size()), qint64(failed.size()), unknown);
}

TEST_F(DevicesOnTheServer, CommitsWhoseAnswerIsLostApplyOnceAndReportWhatHappened)
{
    // 400 increments and 100 transactions make some 500 commits; at one in twenty, about 25
    // answers are lost.
    checkCommitsApplyOnce({"commit"}, 400, 100);
}

TEST_F(DevicesOnTheServer, TransactionsWhoseReadsOrCommitsAreCutOffApplyOnceOrReportFailed)
{
    // Losing answers to "get" also strikes transactions while they read, before they have written
    // anything. Such a transaction may be reported as failed, and its mark must then be missing.
    checkCommitsApplyOnce({"commit", "get"}, 150, 60);
}

// One commit answer lost, the connection then cut or silent: the commit is asked again under
// the same id on the next connection and its answer reports the transaction committed, once.
// The random loss above tolerates "unknown", so only this shows a re-sent commit left unanswered.
TEST_F(DevicesOnTheServer, ATransactionWhoseCommitAnswerIsLostOnceIsReportedCommitted)
{
    terminal = openTerminal(std::chrono::milliseconds(1000));
    const struct {
        const char *name;
        LinkProxy::AfterLoss after;
    } cases[] = {{"cut", LinkProxy::AfterLoss::Cut}, {"silent", LinkProxy::AfterLoss::Silent}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString counted = QStringLiteral("orders/%1").arg(QLatin1String(c.name));
        const QString mark = QStringLiteral("marks/%1").arg(QLatin1String(c.name));
        runTask(counter->set(counted, Map{{"n", Value(0)}}));
        // The proxy counts over its whole life, so the second case has to measure from where the
        // first one left off.
        const int lostBefore = proxy->lostAnswers();
        const int commitsBefore = proxy->requests("commit");
        int runs = 0;
        // Set just before the transaction. The counter's write above does not pass through the
        // proxy and could not have used up the loss.
        proxy->loseNextAnswer("commit", c.after);

        EXPECT_NO_THROW(runTask(terminal->runTransaction([&](docdb::Transaction &tx) -> QCoro::Task<void> {
            ++runs;
            const DocumentSnapshot current = co_await tx.get(counted);
            tx.set(counted, Map{{"n", Value(current.data.value("n").toInteger() + 1)}});
            tx.set(mark, Map{});
        })));

        EXPECT_EQ(proxy->lostAnswers(), lostBefore + 1);
        // The body ran once: the link sent the same commit again and did not start the transaction
        // over.
        EXPECT_EQ(runs, 1);
        // The commit whose answer was lost, and the one sent again.
        EXPECT_EQ(proxy->requests("commit"), commitsBefore + 2);
        // The commit reached the server twice but counted once; applied again, it would have left
        // 2.
        EXPECT_EQ(runTask(counter->getDocument(counted, Source::Server)).data["n"].toInteger(), 1);
        EXPECT_TRUE(runTask(counter->getDocument(mark, Source::Server)).exists);
    }
}

} // namespace

namespace {

// A server whose answers may hold at most 1024 - 256 - 64 KB of documents.
class DevicesOnATightServer : public DevicesOnTheServer {
protected:
    // Repeats the base class's steps instead of calling its SetUp, because the limits have to be
    // given before the server process starts. TearDown is inherited.
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        DocumentServerProcess::Options options = openRules();
        // With 1 MB of unwritten data allowed and requests paused at 256 KB, the sum given above
        // the class leaves 1024 - 256 - 64 = 704 KB for the documents of one answer.
        options.extraArguments = {QStringLiteral("--max-unwritten-mb"), QStringLiteral("1"),
                                  QStringLiteral("--request-pause-kb"), QStringLiteral("256")};
        server.emplace(options);
        proxy.emplace(server->port());
        counter = open(server->url(), QStringLiteral("counter"));
        terminal = openTerminal();
    }
};

// A device whose read the server refuses as too large hears why: the read fails with the
// server's error, never answers its (empty) cache, and a listener ends with that error.
TEST_F(DevicesOnATightServer, AReadTooLargeForTheServerFailsWithItsErrorInsteadOfAnsweringNothing)
{
    QList<docdb::Write> jobs;
    // 600 payloads of 2300 characters are 1,380,000 bytes, close to twice the 704 KB one answer
    // may hold, so reading them all has to be refused.
    for (int i = 0; i < 600; ++i)
        jobs.append(docdb::Write{docdb::Write::Kind::Set, QStringLiteral("jobs/j%1").arg(i),
                                 Map{{"sourceLineIds", Value(docdb::Array{Value(QStringLiteral("line-%1").arg(i))})},
                                     {"payload", Value(QString(2300, QLatin1Char('x')))}}});
    // Six commits of 100 jobs with about 230 KB of payload each, so that the writes do not come
    // near the limit the read is meant to meet.
    for (qsizetype first = 0; first < jobs.size(); first += 100)
        runTask(counter->commit(jobs.mid(first, 100)));

    const docdb::Query all{QStringLiteral("jobs")};
    std::optional<CloudError> refused;
    try {
        const QuerySnapshot answered = runTask(terminal->getQuery(all));
        // The terminal has not read any jobs before, so an answer from its cache would be empty.
        // Printing the count tells that case from a server that sent everything.
        ADD_FAILURE() << "answered " << answered.docs.size() << " jobs";
    } catch (const CloudError &error) {
        refused = error;
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), docdb::codes::resourceExhausted);
    // The wording is the server's own, so the error was passed on and not replaced by a general
    // one on the device.
    EXPECT_TRUE(refused->message().contains(QStringLiteral("trop volumineuse"))) << refused->message().toStdString();

    QList<CloudError> heard;
    auto listening = terminal->listenQuery(all, {}, [](const QuerySnapshot &) {},
                                           [&](const CloudError &error) { heard.append(error); });
    // The error has to reach the listener's second callback; the first ignores its snapshots,
    // since none of them could stand for an answer here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 15000));
    EXPECT_EQ(heard.first().code(), docdb::codes::resourceExhausted);

    // Narrowed, the same device reads what it needs.
    const QuerySnapshot line = runTask(terminal->getQuery(
        all.where("sourceLineIds", docdb::FilterOp::ArrayContains, Value(QStringLiteral("line-7")))));
    // ArrayContains compares whole elements, so "line-7" finds job 7 alone and not "line-70" or
    // "line-17".
    ASSERT_EQ(line.docs.size(), 1);
    EXPECT_EQ(line.docs[0].id(), QStringLiteral("j7"));
    // A refusal is an answer like any other: the connection outlives both refused reads and serves
    // the narrower one.
    EXPECT_TRUE(terminalLink->isConnected());
}

} // namespace
