// Stopping the server with SIGTERM: devices see a normal close at once, the database work
// running ends first, and the process exits 0.
#include "server_test_database.h"
#include "server_test_frames.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QWebSocket>

#include <csignal>
#include <cstdio>

using namespace servertest;
using testsupport::DocumentServerProcess;

namespace {

// A device's socket, raw, to see how the server closes it.
class DeviceSocket {
public:
    explicit DeviceSocket(const QUrl &url)
    {
        QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray &) { ++m_frames; });
        m_socket.open(url);
        EXPECT_TRUE(waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }));
        QCborMap hello;
        hello.insert(QLatin1String("version"), 1);
        send(QStringLiteral("hello"), hello);
        EXPECT_TRUE(waitUntil([this] { return m_frames == 1; }));
    }

    void send(const QString &op, QCborMap arguments)
    {
        arguments.insert(QLatin1String("id"), m_nextId++);
        arguments.insert(QLatin1String("op"), op);
        m_socket.sendBinaryMessage(docdb::wire::toFrame(arguments));
        m_socket.flush();
    }

    bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }

private:
    QWebSocket m_socket;
    int m_frames = 0;
    qint64 m_nextId = 1;
};

class ServerShutdownTest : public NamedServerTest {
protected:
    // Holds back every write to the server's documents until the transaction ends; on a
    // connection of its own, as a transaction sees the activity of the others as at its start.
    void lockDocuments()
    {
        m_locker.connect();
        m_locker.exec("BEGIN");
        m_locker.execScript("LOCK TABLE \"" + m_server->schema().toUtf8() + "\".documents IN EXCLUSIVE MODE");
    }

    // Sends a commit that waits for the lock on the documents.
    void startBlockedCommit(DeviceSocket &device)
    {
        device.send(QStringLiteral("commit"), setArguments(QStringLiteral("shops/s1"),
                                                          docdb::Map{{QStringLiteral("n"), docdb::Value(qint64(1))}}));
        ASSERT_TRUE(waitUntil([this] { return backendsWaitingForALock(m_admin, m_applicationName) == 1; }));
    }

    qint64 storedDocuments()
    {
        return m_admin.exec(QByteArray("SELECT count(*) FROM \"" + m_server->schema().toUtf8() + "\".documents").constData())
            .int64(0, 0);
    }

    docdb::PgConnection m_locker{DocumentServerProcess::databaseUrl(), QString()};
};

class StopSignalTest : public ServerShutdownTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, EveryConnectionIsClosedNormallyAndTheProcessExitsZero)
{
    DeviceSocket first(m_server->url());
    DeviceSocket second(m_server->url());
    second.send(QStringLiteral("listen"), listenArguments(1, QStringLiteral("shops/s1")));

    EXPECT_EQ(m_server->terminate(GetParam()), 0) << m_server->errorOutput().toStdString();
    // The close frames may still wait in this process's sockets when the server is gone.
    for (const DeviceSocket *device : {&first, &second}) {
        EXPECT_TRUE(waitUntil([device] { return device->isClosed(); }));
        EXPECT_EQ(device->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param == SIGTERM ? "Term" : "Int"; });

TEST_F(ServerShutdownTest, TheCommitRunningWhenAskedToStopEndsBeforeTheProcess)
{
    DeviceSocket device(m_server->url());
    lockDocuments();
    startBlockedCommit(device);

    m_server->askToStop();
    // The device is let go at once, while its commit still waits for the database.
    ASSERT_TRUE(waitUntil([&] { return device.isClosed(); }));
    EXPECT_EQ(device.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    // Nobody new is let in meanwhile.
    QWebSocket late;
    late.open(m_server->url());
    EXPECT_TRUE(waitUntil([&] { return late.error() == QAbstractSocket::ConnectionRefusedError; }));
    EXPECT_TRUE(m_server->isRunning());

    m_locker.exec("ROLLBACK");
    EXPECT_EQ(m_server->waitForExit(), 0) << m_server->errorOutput().toStdString();
    EXPECT_EQ(storedDocuments(), 1);
}

TEST_F(ServerShutdownTest, WorkThatDoesNotEndInTimeIsAbandonedAndTheProcessStillExits)
{
    DeviceSocket device(m_server->url());
    lockDocuments();
    startBlockedCommit(device);

    // Released only once the server is gone.
    EXPECT_EQ(m_server->terminate(), 0) << m_server->errorOutput().toStdString();
    EXPECT_TRUE(waitUntil([&] { return device.isClosed(); }));
    m_locker.exec("ROLLBACK");
}

// Run by the test below in a process of its own: starts a server, says which, and waits to be
// killed.
TEST(ServerStarter, DISABLED_StartsAServerAndWaits)
{
    DocumentServerProcess server;
    std::printf("server %lld %s\n", server.processId(), qPrintable(server.schema()));
    std::fflush(stdout);
    QThread::sleep(300);
}

bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": a zombie has ended.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

TEST(ServerStarterTest, AServerStopsWithTheProcessThatStartedItHoweverThatEnds)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    QProcess starter;
    // The whole of that one test, whatever shard this process runs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    starter.setProcessEnvironment(environment);
    starter.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=ServerStarter.DISABLED_StartsAServerAndWaits")});
    QList<QByteArray> said;
    ASSERT_TRUE(waitUntil(
        [&] {
            starter.waitForReadyRead(10);
            while (starter.canReadLine()) {
                const QList<QByteArray> words = starter.readLine().trimmed().split(' ');
                if (words.size() == 3 && words[0] == "server")
                    said = words;
            }
            return !said.isEmpty();
        },
        60000))
        << starter.readAllStandardError().toStdString();
    const qint64 serverPid = said[1].toLongLong();
    ASSERT_TRUE(processRuns(serverPid));

    ::kill(pid_t(starter.processId()), SIGKILL);
    starter.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !processRuns(serverPid); }, 20000));
    if (processRuns(serverPid))
        ::kill(pid_t(serverPid), SIGKILL);

    docdb::PgConnection admin(DocumentServerProcess::databaseUrl(), QString());
    admin.connect();
    for (const QByteArray &schema : {said[2], said[2] + "_auth"})
        admin.exec(("DROP SCHEMA IF EXISTS \"" + schema + "\" CASCADE").constData());
}

} // namespace
