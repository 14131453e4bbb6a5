// The change fan-out in this process over a real PostgreSQL: what it reads of the documents,
// and the rule cache it keeps current from the log.
#include "server_test_database.h"

#include "raw_device.h"

#include "server_test_frames.h"
#include "wire_test_client.h"

#include "server/net/access_policy.h"
#include "server/net/answer_cache.h"
#include "server/net/account_limits.h"
#include "server/net/change_fanout.h"
#include "server/net/client_session.h"
#include "server/net/database_worker_pool.h"
#include "server/net/device_socket.h"
#include "server/net/listener_registry.h"
#include "server/net/server_config.h"
#include "server/net/session_holders.h"
#include "tests/server/store/store_fixture.h"

#include <QScopeGuard>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

using server::net::ChangeFanout;
using server::net::DatabaseWorkerPool;
using servertest::waitUntil;

namespace {

const QString staffRecord = QStringLiteral("restaurants/r1/staff/ana");

docdb::Map memberActive(bool on)
{
    return docdb::Map{{QStringLiteral("active"), docdb::Value(on)}};
}

// Reads allowed while the staff record is active, writes always; member records are what
// access depends on.
class MemberRecordPolicy final : public server::net::AccessPolicy {
public:
    bool allowsRead(const std::optional<server::rules::Caller> &, const server::StoredDocument &,
                    server::rules::RuleLookup &lookup) const override
    {
        return staffActive(lookup);
    }
    bool allowsQuery(const std::optional<server::rules::Caller> &, const docdb::Query &,
                     server::rules::RuleLookup &lookup) const override
    {
        return staffActive(lookup);
    }
    bool allowsQueryDocument(const std::optional<server::rules::Caller> &, const docdb::Query &,
                             const server::StoredDocument &, server::rules::RuleLookup &lookup) const override
    {
        return staffActive(lookup);
    }
    bool allowsWrite(const std::optional<server::rules::Caller> &, const server::PlannedWrite &,
                     server::rules::RuleLookup &) const override
    {
        return true;
    }
    bool allowsCommit(const std::optional<server::rules::Caller> &) const override { return true; }
    bool affectsAccess(const QString &path) const override { return path.contains(QStringLiteral("/staff/")); }
    bool readSeesData(const QString &) const override { return false; }

    // The next judgement waits until `released` is ready: a read held in its middle.
    void holdNextJudgement(std::shared_future<void> released)
    {
        m_released = std::move(released);
        m_armed = true;
    }
    bool holding() const { return m_holding; }

private:
    bool staffActive(server::rules::RuleLookup &lookup) const
    {
        if (m_armed.exchange(false)) {
            m_holding = true;
            m_released.wait();
            m_holding = false;
        }
        return lookup.document(staffRecord) == memberActive(true);
    }

    mutable std::atomic<bool> m_armed{false};
    mutable std::atomic<bool> m_holding{false};
    std::shared_future<void> m_released;
};

class ChangeFanoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        m_schema.emplace(QStringLiteral("fanout"));
        // This process's commits go through the same shared document cache as the fan-out's workers.
        m_writer = std::make_unique<storetest::Worker>(m_schema->name());
        m_writer->database.ensureSchema();
        m_pool = std::make_unique<DatabaseWorkerPool>(pgtest::serverUrl(), m_schema->name(),
                                                      m_schema->name() + QStringLiteral("_auth"), m_poolSize);
        m_fanout = std::make_unique<ChangeFanout>(*m_pool, m_policy, m_listeners, m_writer->database.lastSequence());
    }
    void TearDown() override
    {
        // The pool first: its jobs use the fan-out's rule cache.
        m_pool.reset();
        m_fanout.reset();
    }

    server::net::ServerContext context()
    {
        return {*m_pool, m_policy, m_listeners, *m_fanout, m_limits, m_holders, *m_pool, *m_pool, *m_pool, m_accountLimits,
                m_unwritten, nullptr, &m_answers};
    }

    qint64 commit(const docdb::Write &write)
    {
        return m_writer->database.commit(storetest::request({write}), storetest::allowAll).sequence;
    }
    // As another server would: the row and the log, never in this process's cache.
    qint64 writeElsewhere(const QString &path, const QByteArray &json)
    {
        docdb::PgConnection &admin = m_schema->admin();
        const QByteArray s = m_schema->name().toUtf8();
        admin.exec(QByteArray("INSERT INTO " + s + ".documents (path, collection, doc_id, revision, data)"
                              " VALUES ($1, left($1, length($1) - strpos(reverse($1), '/')), 'x', 1, $2::jsonb)"
                              " ON CONFLICT (path) DO UPDATE SET revision = " + s + ".documents.revision + 1,"
                              " data = excluded.data")
                       .constData(),
                   {path.toUtf8(), json});
        return admin.exec(QByteArray("INSERT INTO " + s + ".changes (path) VALUES ($1) RETURNING seq").constData(),
                          {path.toUtf8()})
            .int64(0, 0);
    }
    bool fannedOutTo(qint64 sequence)
    {
        m_fanout->ring();
        return waitUntil([&] { return m_fanout->lastSequence() >= sequence; });
    }
    std::optional<docdb::Map> kept(const QString &path) const
    {
        const auto found = m_fanout->ruleCache().find(path);
        EXPECT_TRUE(found) << path.toStdString() << " is not in the rule cache";
        return found ? *found : std::nullopt;
    }

    int m_poolSize = 2;
    std::optional<pgtest::TestSchema> m_schema;
    std::unique_ptr<storetest::Worker> m_writer;
    MemberRecordPolicy m_policy;
    server::net::ListenerRegistry m_listeners;
    server::net::ServerLimits m_limits;
    server::net::SessionHolders m_holders;
    server::net::AccountLimits m_accountLimits{m_limits};
    std::atomic<qint64> m_unwritten{0};
    server::net::AnswerCache m_answers{32 * 1024 * 1024};
    std::unique_ptr<DatabaseWorkerPool> m_pool;
    std::unique_ptr<ChangeFanout> m_fanout;
};

TEST_F(ChangeFanoutTest, NobodyListeningAndNoAccessConcernedReadsNoDocument)
{
    writeElsewhere(QStringLiteral("orders/o1"), R"({"n": 1})");
    const qint64 last = commit(storetest::set(QStringLiteral("orders/o2"), {{QStringLiteral("n"), 2}}));
    ASSERT_TRUE(fannedOutTo(last));
    EXPECT_EQ(m_fanout->lastSequence(), last);
    EXPECT_EQ(m_fanout->documentsRead(), 0);
    EXPECT_FALSE(m_fanout->ruleCache().find(QStringLiteral("orders/o1")));
}

TEST_F(ChangeFanoutTest, AnAccessAffectingChangeReachesTheRuleCacheWithItsData)
{
    // Committed here: its data comes from the document cache.
    ASSERT_TRUE(fannedOutTo(commit(storetest::set(staffRecord, memberActive(true)))));
    EXPECT_EQ(kept(staffRecord), memberActive(true));
    EXPECT_EQ(m_fanout->documentsRead(), 0);

    // Switched off through another server: read from the database.
    ASSERT_TRUE(fannedOutTo(writeElsewhere(staffRecord, R"({"active": false})")));
    EXPECT_EQ(kept(staffRecord), memberActive(false));
    EXPECT_EQ(m_fanout->documentsRead(), 1);

    // Switched on, then removed, in one batch: the rule cache ends with the last.
    commit(storetest::update(staffRecord, memberActive(true)));
    ASSERT_TRUE(fannedOutTo(commit(storetest::remove(staffRecord))));
    EXPECT_EQ(kept(staffRecord), std::nullopt);
}

TEST_F(ChangeFanoutTest, ALogPrunedBeforeItWasReadEmptiesTheRuleCache)
{
    ASSERT_TRUE(fannedOutTo(commit(storetest::set(staffRecord, memberActive(true)))));
    ASSERT_TRUE(m_fanout->ruleCache().find(staffRecord));
    commit(storetest::set(QStringLiteral("orders/o1"), {}));
    commit(storetest::set(QStringLiteral("orders/o2"), {}));
    m_schema->admin().exec(QByteArray("UPDATE " + m_schema->name().toUtf8()
                                      + ".changes SET changed_at = changed_at - interval '2 hours'")
                               .constData());
    ASSERT_EQ(m_writer->database.pruneChangesOlderThan(std::chrono::hours(1)), 2);
    ASSERT_TRUE(fannedOutTo(m_writer->database.lastSequence()));
    EXPECT_FALSE(m_fanout->ruleCache().find(staffRecord));
}

// Devices connected to this process's sessions, over a local socket. A session whose
// connection goes leaves the registry and is deleted later, as in the server.
class InProcessSessions {
public:
    explicit InProcessSessions(server::net::ServerContext context)
        : m_server(QStringLiteral("test"), QWebSocketServer::NonSecureMode), m_listeners(&context.listeners)
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this, context] {
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                auto *session = new server::net::ClientSession(new server::net::DeviceSocket(socket, nullptr), context,
                                                               QDeadlineTimer::Forever, &m_server);
                m_connections.append({session, socket});
                QObject::connect(session, &server::net::ClientSession::closed, [this](server::net::ClientSession *closed) {
                    m_listeners->removeSession(closed);
                    m_connections.removeIf([closed](const Connection &each) { return each.session == closed; });
                    closed->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~InProcessSessions()
    {
        // Out of the registry first: a fan-out round still running skips them.
        for (const Connection &connection : m_connections)
            m_listeners->removeSession(connection.session);
        for (const Connection &connection : m_connections)
            delete connection.session;
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort())); }
    qsizetype count() const { return m_connections.size(); }
    // The server's end of the first connection, to cut it as a failing network does.
    QWebSocket *firstSocket() const { return m_connections.isEmpty() ? nullptr : m_connections.first().socket; }

private:
    struct Connection {
        server::net::ClientSession *session;
        QWebSocket *socket;
    };
    QWebSocketServer m_server;
    QList<Connection> m_connections;
    server::net::ListenerRegistry *m_listeners = nullptr;
};

// One worker: a job posted while the fan-out reads the log runs before the fan-out judges
// what it read.
class ChangeFanoutOneWorkerTest : public ChangeFanoutTest {
protected:
    ChangeFanoutOneWorkerTest() { m_poolSize = 1; }

    // A device of this process listening to the orders, once the first order is fanned out.
    std::unique_ptr<servertest::WireTestClient> orderListener()
    {
        EXPECT_TRUE(fannedOutTo(commit(storetest::set(order, counter(1)))));
        m_sessions = std::make_unique<InProcessSessions>(context());
        auto device = std::make_unique<servertest::WireTestClient>();
        EXPECT_TRUE(device->open(m_sessions->url()));
        device->ok(QStringLiteral("listen"), servertest::listenQueryArguments(1, docdb::Query{QStringLiteral("orders")}));
        return device;
    }
    // One round over the log as it is now, with `meanwhile` run between the fan-out's reading
    // of the log and its judging of the listeners.
    bool fanOutWhile(const std::function<void()> &meanwhile)
    {
        const qint64 target = m_writer->database.lastSequence();
        m_fanout->ring();
        bool ran = false;
        m_pool->run<bool>(
            m_fanout.get(),
            [&meanwhile](server::net::DatabaseWorker &) {
                meanwhile();
                return true;
            },
            [&ran](server::net::WorkOutcome<bool> outcome) { ran = outcome.value.has_value(); },
            DatabaseWorkerPool::Priority::First);
        return waitUntil([&] { return ran && m_fanout->lastSequence() >= target; });
    }
    static docdb::Map counter(qint64 n) { return docdb::Map{{QStringLiteral("n"), docdb::Value(n)}}; }
    static QByteArray counterJson(qint64 n) { return "{\"n\": " + QByteArray::number(n) + "}"; }

    const QString order = QStringLiteral("orders/o1");
    std::unique_ptr<InProcessSessions> m_sessions;
};

TEST_F(ChangeFanoutOneWorkerTest, AListenerNeverGetsADocumentWrittenAfterItsAccessWasWithdrawn)
{
    commit(storetest::set(staffRecord, memberActive(true)));
    const auto device = orderListener();

    // The order changes through another server; meanwhile the member is switched off and the
    // order written again.
    writeElsewhere(order, counterJson(2));
    ASSERT_TRUE(fanOutWhile([&] {
        writeElsewhere(staffRecord, R"({"active": false})");
        writeElsewhere(order, counterJson(3));
    }));
    ASSERT_TRUE(fannedOutTo(m_writer->database.lastSequence()));

    // The listener ends; what it was shown before never holds what was written after.
    for (;;) {
        const std::optional<QCborMap> push = device->nextPush();
        ASSERT_TRUE(push) << "the listener was never ended";
        if (push->value(QLatin1String("push")).toString() == QLatin1String("listenError"))
            break;
        for (const docdb::wire::WireDocument &document : servertest::documentsOf(*push))
            EXPECT_NE(document.data, counter(3)) << "written after the access was withdrawn";
    }
}

TEST_F(ChangeFanoutOneWorkerTest, AnOrderWrittenAgainWhileEachRoundIsJudgedStillReachesItsListener)
{
    commit(storetest::set(staffRecord, memberActive(true)));
    const auto device = orderListener();
    // As a busy order is: every round finds it written again since the log was read.
    for (qint64 n = 2; n <= 4; n += 2) {
        writeElsewhere(order, counterJson(n));
        ASSERT_TRUE(fanOutWhile([&] { writeElsewhere(order, counterJson(n + 1)); }));
        const std::optional<QCborMap> push = device->nextPush();
        ASSERT_TRUE(push);
        const QList<docdb::wire::WireDocument> documents = servertest::documentsOf(*push);
        ASSERT_FALSE(documents.isEmpty());
        for (const docdb::wire::WireDocument &document : documents)
            EXPECT_EQ(document.data, counter(n + 1));
    }
}

// Devices that stop reading while a large document they listen to is rewritten: once they
// are behind, its changes are only noted, and its latest version read and encoded once for
// all of them when they read again.
TEST_F(ChangeFanoutOneWorkerTest, ChangesForListenersThatAreAllBehindAreReadOnceWhenTheirPushesGo)
{
    m_limits.requestPauseBytes = 64 * 1024;
    const QString big = QStringLiteral("orders/big");
    const auto version = [](qint64 n) {
        return docdb::Map{{QStringLiteral("note"), docdb::Value(QString(512 * 1024, QLatin1Char('x')))},
                          {QStringLiteral("n"), docdb::Value(n)}};
    };
    commit(storetest::set(staffRecord, memberActive(true)));
    ASSERT_TRUE(fannedOutTo(commit(storetest::set(big, version(0)))));
    m_sessions = std::make_unique<InProcessSessions>(context());

    // Each device on a thread of its own (its calls block): listens, stops reading until told,
    // then reads until it has the last version, counting the pushes.
    constexpr qint64 maxWrites = 200;
    std::atomic<int> listening{0};
    std::atomic<qint64> last{-1};
    // Written by the device's thread, read here.
    struct Heard {
        std::atomic<qint64> pushes{0};
        std::atomic<qint64> lastVersion{-1};
    };
    const auto device = [&, url = m_sessions->url()](Heard &heard) {
        servertest::RawDevice raw(url);
        if (!raw.connectSocket() || !raw.upgrade())
            return;
        QCborMap hello;
        hello.insert(QLatin1String("version"), docdb::wire::protocolVersion);
        raw.send(1, QStringLiteral("hello"), hello);
        raw.send(2, QStringLiteral("listen"), servertest::listenArguments(1, big));
        for (int answered = 0; answered < 2;) {
            const QCborMap frame = raw.receive();
            if (!frame.contains(QLatin1String("ok")))
                return;
            ++answered;
        }
        raw.stopReading();
        ++listening;
        while (last.load() < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        raw.resumeReading();
        while (heard.lastVersion != last.load()) {
            const QCborMap frame = raw.receive(60000);
            if (frame.isEmpty())
                return;
            const QList<docdb::wire::WireDocument> documents = servertest::documentsOf(frame);
            if (documents.isEmpty())
                continue;
            ++heard.pushes;
            heard.lastVersion = documents.last().data.value_or(docdb::Map{}).value(QStringLiteral("n")).toInteger();
        }
    };
    Heard first;
    Heard second;
    std::thread one(device, std::ref(first));
    std::thread two(device, std::ref(second));
    const auto joined = qScopeGuard([&] {
        last = maxWrites + 1;
        one.join();
        two.join();
    });
    ASSERT_TRUE(waitUntil([&] { return listening == 2 && m_listeners.size() == 2; }));

    // Rewritten until a few of its changes were only noted.
    const qint64 encodedBefore = m_fanout->documentsEncoded();
    qint64 writes = 0;
    while (m_fanout->changesNoted() < 5 && writes < maxWrites) {
        ++writes;
        ASSERT_TRUE(fannedOutTo(commit(storetest::set(big, version(writes)))));
    }
    ASSERT_GE(m_fanout->changesNoted(), 5) << "the devices never got behind";
    // Every change was either encoded once for both listeners, or only noted.
    EXPECT_EQ(m_fanout->documentsEncoded() - encodedBefore + m_fanout->changesNoted(), writes);
    EXPECT_EQ(m_answers.encoded(), 0) << "a noted change was read before its push was sent";

    last = writes;
    ASSERT_TRUE(waitUntil([&] { return first.lastVersion == writes && second.lastVersion == writes; }, 60000));
    EXPECT_LT(first.pushes.load(), writes);
    EXPECT_LT(second.pushes.load(), writes);
    // The latest version read and encoded for the first device; the second took it as encoded.
    EXPECT_EQ(m_answers.encoded(), 1);
    EXPECT_EQ(m_answers.reused(), 1);
}

// A device whose connection is cut while its requests wait behind a read: the read's answer
// is on its way to the main thread when the session hears of the cut.
class CutBehindAReadTest : public ChangeFanoutOneWorkerTest {
protected:
    void SetUp() override
    {
        ChangeFanoutOneWorkerTest::SetUp();
        if (IsSkipped())
            return;
        m_sessions = std::make_unique<InProcessSessions>(context());
        ASSERT_TRUE(m_device.open(m_sessions->url()));
    }

    // The only worker held: the device's read waits for it, the second request behind the read.
    void sendBehindAHeldRead(const QString &op, const QCborMap &arguments)
    {
        m_pool->run<bool>(
            m_fanout.get(),
            [released = m_released](server::net::DatabaseWorker &) {
                released.wait();
                return true;
            },
            [](server::net::WorkOutcome<bool>) {});
        m_device.post(QStringLiteral("get"), servertest::pathArguments(order));
        m_device.post(op, arguments);
        ASSERT_TRUE(waitUntil([&] { return m_pool->load() == 2; }));
        // The second frame may be read a pass of the event loop after the first.
        waitUntil([] { return false; }, 300);
    }

    // The read ends and its answer is posted to the main thread; then the connection is cut,
    // and the events run in that order.
    void cutOnceTheReadIsAnswered()
    {
        m_release.set_value();
        const QDeadlineTimer deadline(20000);
        while (m_pool->load() > 0 && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(m_pool->load(), 0);
        m_sessions->firstSocket()->abort();
        ASSERT_EQ(m_sessions->count(), 0);

        // The read's answer, then what it starts, then the session's deletion.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(waitUntil([&] { return m_pool->load() == 0; }));
        QCoreApplication::processEvents();
    }

    servertest::WireTestClient m_device;
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
};

TEST_F(CutBehindAReadTest, AListenStartedAfterItsConnectionWentLeavesNoListenerBehind)
{
    commit(storetest::set(staffRecord, memberActive(true)));
    sendBehindAHeldRead(QStringLiteral("listen"), servertest::listenArguments(1, order));
    cutOnceTheReadIsAnswered();
    // A listener left in the registry would have the next change pushed to a deleted session.
    EXPECT_EQ(m_listeners.size(), 0);
}

TEST_F(CutBehindAReadTest, ACommitSentBeforeTheCutIsStillApplied)
{
    // The device learns nothing of it: it counts on what it sent being applied, or refused
    // when it sends the commit again under the same id.
    const QString table = QStringLiteral("orders/o2");
    sendBehindAHeldRead(QStringLiteral("commit"), servertest::setArguments(table, counter(7)));
    cutOnceTheReadIsAnswered();
    const QList<server::StoredDocument> stored = m_writer->database.read({table});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().data, counter(7));
}

// Two workers: the fan-out judges a listener again while its first read runs on the other.
TEST_F(ChangeFanoutTest, AListenRefusedWhileItsFirstReadRunsIsToldOnceByItsAnswer)
{
    commit(storetest::set(staffRecord, memberActive(true)));
    InProcessSessions sessions(context());
    servertest::WireTestClient device;
    ASSERT_TRUE(device.open(sessions.url()));

    std::promise<void> release;
    m_policy.holdNextJudgement(release.get_future().share());
    const qint64 listen = device.post(QStringLiteral("listen"), servertest::listenQueryArguments(1, docdb::Query{QStringLiteral("orders")}));
    ASSERT_TRUE(waitUntil([&] { return m_policy.holding(); }));
    // Switched off meanwhile: the fan-out judges the listener again and ends it.
    ASSERT_TRUE(fannedOutTo(commit(storetest::set(staffRecord, memberActive(false)))));
    ASSERT_TRUE(waitUntil([&] { return m_listeners.size() == 0; }));
    release.set_value();

    EXPECT_EQ(servertest::errorCodeOf(device.answerTo(listen)), QStringLiteral("permission-denied"));
    // Pushes come before the answer on the same connection: none of them for this listen.
    EXPECT_FALSE(device.nextPush(0)) << "a listener the device never had was ended by a push";
}

} // namespace
