// The server beside devices that do not play by the protocol: what they may hold of it is
// bounded, and the honest devices beside them are still served.
#include "raw_device.h"
#include "server_test_database.h"
#include "server_test_frames.h"
#include "support/build_paths.h"
#include "wire_test_client.h"

#include "support/document_server_process.h"

#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sodium.h>

#include <memory>
#include <vector>

using namespace servertest;
using testsupport::DocumentServerProcess;

namespace {

const QString fixtures = testsupport::buildPath("ORVANEL_SERVER_FIXTURES");
const QString password = QStringLiteral("long enough 1234");

QStringList tlsArguments()
{
    return {QStringLiteral("--cert"), fixtures + QStringLiteral("/test_server_cert.pem"), QStringLiteral("--key"),
            fixtures + QStringLiteral("/test_server_key.pem")};
}

QByteArray pinnedCertificate()
{
    return QSslCertificate::fromPath(fixtures + QStringLiteral("/test_server_cert.pem")).value(0).digest(QCryptographicHash::Sha256).toHex();
}

QCborMap credentials(const QString &email)
{
    QCborMap map;
    map.insert(QLatin1String("email"), email);
    map.insert(QLatin1String("password"), password);
    return map;
}

// A ruled server (TLS or not, with extra options) beside an open one on the same database
// that lays the documents out.
class HostileDeviceTest : public ::testing::Test {
protected:
    void startServers(bool secure, QStringList options)
    {
        DocumentServerProcess::Options open;
        open.openRules = true;
        m_layout = std::make_unique<DocumentServerProcess>(open);
        DocumentServerProcess::Options ruled;
        ruled.sameDatabaseAs = m_layout.get();
        ruled.extraArguments = options;
        if (secure)
            ruled.extraArguments << tlsArguments();
        m_server = std::make_unique<DocumentServerProcess>(ruled);
        m_author = client(*m_layout);
    }

    std::unique_ptr<WireTestClient> client(DocumentServerProcess &server)
    {
        auto opened = std::make_unique<WireTestClient>(server.url().scheme() == QLatin1String("wss") ? pinnedCertificate()
                                                                                                   : QByteArray());
        EXPECT_TRUE(opened->open(server.url())) << server.errorOutput().toStdString();
        return opened;
    }

    // A new account, staff of restaurant r1; returns its uid.
    QString staffOfR1(const QString &email)
    {
        const QString uid = client(*m_server)->ok(QStringLiteral("createAccount"), credentials(email))
                                .toMap().value(QLatin1String("user")).toMap().value(QLatin1String("uid")).toString();
        layOut(QStringLiteral("restaurants/r1/staff/") + uid,
               docdb::Map{{QStringLiteral("role"), docdb::Value(QStringLiteral("staff"))},
                          {QStringLiteral("active"), docdb::Value(true)}});
        return uid;
    }

    void layOut(const QString &path, const docdb::Map &data) { m_author->ok(QStringLiteral("commit"), setArguments(path, data)); }

    // Waits for a line of the server's log matching `pattern`; its first capture, or empty.
    QString waitForLog(const QRegularExpression &pattern, int timeoutMs = 60000)
    {
        QString found;
        waitUntil([&] {
            const QRegularExpressionMatch match = pattern.match(m_server->errorOutput());
            if (match.hasMatch())
                found = match.captured(1);
            return match.hasMatch();
        }, timeoutMs);
        return found;
    }

    std::unique_ptr<DocumentServerProcess> m_layout;
    std::unique_ptr<DocumentServerProcess> m_server;
    std::unique_ptr<WireTestClient> m_author;
};

class UnreadAnswersTest : public HostileDeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr qint64 cutMb = 4;

    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        // The server tells when it pauses a connection's requests, with its count.
        qputenv("QT_LOGGING_RULES", "orvanel.server.backlog.debug=true\norvanel.server.requests.debug=true");
    }
    void TearDown() override { qunsetenv("QT_LOGGING_RULES"); }

    // A signed-in staff member of r1 beside a document of 256 KB, `big`.
    void layOutBigDocument(QStringList options)
    {
        // Those given last win: a test may raise the cut.
        startServers(GetParam(), QStringList{QStringLiteral("--max-unwritten-mb"), QString::number(cutMb)} << options);
        staffOfR1(QStringLiteral("slow@example.test"));
        layOut(big, docdb::Map{{QStringLiteral("note"), docdb::Value(note)}});
    }

    // A device that reads nothing once signed in.
    std::unique_ptr<RawDevice> signedInNonReader(const QHostAddress &from = {})
    {
        auto device = std::make_unique<RawDevice>(m_server->url(), from);
        EXPECT_TRUE(device->connectSocket());
        EXPECT_TRUE(device->upgrade());
        device->stopReading();
        device->send(1, QStringLiteral("hello"), hello());
        device->send(2, QStringLiteral("signIn"), credentials(QStringLiteral("slow@example.test")));
        return device;
    }

    static QCborMap hello()
    {
        QCborMap map;
        map.insert(QLatin1String("version"), 1);
        return map;
    }

    // Every backlog (in bytes) at which the server paused a connection's requests so far.
    QList<qint64> pausedBacklogs()
    {
        static const QRegularExpression paused(QStringLiteral("Requetes en pause.* (\\d+) octets non ecrits"));
        QList<qint64> backlogs;
        for (auto match = paused.globalMatch(m_server->errorOutput()); match.hasNext();)
            backlogs.append(match.next().captured(1).toLongLong());
        return backlogs;
    }

    const QString big = QStringLiteral("restaurants/r1/room_orders/big");
    const QString note = QString(256 * 1024, QLatin1Char('x'));
};

TEST_P(UnreadAnswersTest, ANonReaderHoldsItsPauseAndOneAnswerAndGetsTheRestOnceItReads)
{
    constexpr qint64 pauseKb = 1024;
    layOutBigDocument({QStringLiteral("--request-pause-kb"), QString::number(pauseKb)});
    // 200 answers of 256 KB asked for and none read: 50 MB, far beyond the cut if all were made.
    auto slow = signedInNonReader();
    constexpr int gets = 200;
    for (int id = 3; id < 3 + gets; ++id)
        slow->send(id, QStringLiteral("get"), pathArguments(big));

    // Long enough for a server built with AddressSanitizer: no figure of time is asserted.
    ASSERT_TRUE(waitUntil([&] { return !pausedBacklogs().isEmpty(); }, 180000))
        << "never paused: " << m_server->errorOutput().toStdString();
    // Another device is served meanwhile, answers as big included.
    auto honest = client(*m_server);
    honest->ok(QStringLiteral("signIn"), credentials(QStringLiteral("slow@example.test")));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(docdb::wire::decodeDocument(honest->ok(QStringLiteral("get"), pathArguments(big))).data.value_or(docdb::Map{}).value(QStringLiteral("note")),
                  docdb::Value(note));

    // Once read, the rest comes, every time paused at no more than the pause and one answer.
    slow->resumeReading();
    int answered = 0;
    for (int id = 1; id < 3 + gets; ++id) {
        const QCborMap answer = slow->receive(60000);
        if (answer.value(QLatin1String("id")).toInteger() != id || !answer.contains(QLatin1String("ok")))
            break;
        ++answered;
    }
    EXPECT_EQ(answered, 2 + gets);
    const QList<qint64> backlogs = pausedBacklogs();
    EXPECT_FALSE(backlogs.isEmpty());
    for (qint64 backlog : backlogs) {
        EXPECT_GT(backlog, pauseKb * 1024);
        EXPECT_LE(backlog, pauseKb * 1024 + note.size() + 4096);
    }
    EXPECT_FALSE(m_server->errorOutput().contains(QStringLiteral("Connexion coupee"))) << m_server->errorOutput().toStdString();
}

TEST_P(UnreadAnswersTest, PushesToANonReaderAreCutAtItsBacklog)
{
    layOutBigDocument({});
    // Pushes below the size that waits for a device behind.
    const QString small = QStringLiteral("restaurants/r1/room_orders/small");
    const QString text(32 * 1024, QLatin1Char('s'));
    layOut(small, docdb::Map{{QStringLiteral("note"), docdb::Value(text)}});
    auto slow = signedInNonReader();
    slow->send(3, QStringLiteral("listen"), listenArguments(1, small));
    // Its sign-in answered and its listener registered before the edits, or they would come
    // as one snapshot rather than as pushes.
    ASSERT_FALSE(waitForLog(QRegularExpression(QStringLiteral("(request 3 \"listen\")"))).isEmpty())
        << m_server->errorOutput().toStdString();
    // A push of 32 KB per edit: 32 MB in all, beyond the cut and what the network buffers.
    for (int edit = 0; edit < 1000 && !m_server->errorOutput().contains(QStringLiteral("Connexion coupee")); ++edit)
        layOut(small, docdb::Map{{QStringLiteral("note"), docdb::Value(text)}, {QStringLiteral("edit"), docdb::Value(qint64(edit))}});
    const QString backlog =
        waitForLog(QRegularExpression(QStringLiteral("Connexion coupee.*\\((\\d+) octets en attente\\)")), 180000);
    ASSERT_FALSE(backlog.isEmpty()) << "never cut: " << m_server->errorOutput().toStdString();
    EXPECT_LE(backlog.toLongLong(), cutMb * 1024 * 1024);
    EXPECT_GT(backlog.toLongLong(), cutMb * 1024 * 1024 / 2);
    // What reached the network before the cut still comes, then the end.
    slow->resumeReading();
    EXPECT_TRUE(slow->waitUntilClosed(60000));
    EXPECT_TRUE(client(*m_server)->ok(QStringLiteral("hello"), hello()).isMap());
}

TEST_P(UnreadAnswersTest, LargePushesToADeviceBehindWaitAndOnlyTheLatestComesOnceItReads)
{
    layOutBigDocument({});
    auto slow = signedInNonReader();
    // Two listeners of the large document: each holds its latest version.
    slow->send(3, QStringLiteral("listen"), listenArguments(1, big));
    slow->send(4, QStringLiteral("listen"), listenArguments(2, big));
    ASSERT_FALSE(waitForLog(QRegularExpression(QStringLiteral("(request 4 \"listen\")"))).isEmpty())
        << m_server->errorOutput().toStdString();
    // 256 KB per edit and listener: 40 MB of pushes, ten times the cut.
    constexpr int edits = 80;
    for (int edit = 0; edit < edits; ++edit)
        layOut(big, docdb::Map{{QStringLiteral("note"), docdb::Value(note)}, {QStringLiteral("edit"), docdb::Value(qint64(edit))}});
    ASSERT_FALSE(waitForLog(QRegularExpression(QStringLiteral("(Envois differes)"))).isEmpty()) << m_server->errorOutput().toStdString();
    EXPECT_FALSE(m_server->errorOutput().contains(QStringLiteral("Connexion coupee"))) << m_server->errorOutput().toStdString();

    // Once it reads, each listener ends on the last edit, most of those between passed over.
    slow->resumeReading();
    QHash<qint64, qint64> lastEdit;
    int pushes = 0;
    while (lastEdit.value(1, -1) != edits - 1 || lastEdit.value(2, -1) != edits - 1) {
        const QCborMap frame = slow->receive(60000);
        if (frame.isEmpty())
            break;
        if (!frame.contains(QLatin1String("push")))
            continue;
        ++pushes;
        const auto documents = documentsOf(frame);
        ASSERT_FALSE(documents.isEmpty());
        lastEdit[frame.value(QLatin1String("listen")).toInteger()] =
            documents.last().data.value_or(docdb::Map{}).value(QStringLiteral("edit")).toInteger();
    }
    EXPECT_EQ(lastEdit.value(1, -1), edits - 1);
    EXPECT_EQ(lastEdit.value(2, -1), edits - 1);
    EXPECT_LT(pushes, edits) << "every push was written while the device was behind";
    EXPECT_TRUE(slow->isOpen());
    EXPECT_FALSE(m_server->errorOutput().contains(QStringLiteral("Connexion coupee"))) << m_server->errorOutput().toStdString();
}

TEST_P(UnreadAnswersTest, PastTheBudgetOfAllConnectionsTheOneFurthestBehindIsCutAndTheOthersAreServed)
{
    constexpr qint64 budgetMb = 4;
    // Each connection alone may hold far more than all of them together.
    layOutBigDocument({QStringLiteral("--max-unwritten-mb"), QStringLiteral("256"), QStringLiteral("--request-pause-kb"),
                       QStringLiteral("262144"), QStringLiteral("--max-total-unwritten-mb"), QString::number(budgetMb)});
    auto honest = client(*m_server);
    honest->ok(QStringLiteral("signIn"), credentials(QStringLiteral("slow@example.test")));
    // 50 MB asked for and none read.
    auto slow = signedInNonReader(QHostAddress(QStringLiteral("127.0.0.2")));
    for (int id = 3; id < 3 + 200; ++id)
        slow->send(id, QStringLiteral("get"), pathArguments(big));

    const QRegularExpression cut(QStringLiteral("Connexion coupee: l'appareil ([0-9.]+) est le plus en retard \\((\\d+) octets en attente\\)"
                                                " et les connexions attendent ensemble (\\d+) octets"));
    ASSERT_FALSE(waitForLog(cut, 180000).isEmpty()) << "never cut: " << m_server->errorOutput().toStdString();
    const QRegularExpressionMatch first = cut.match(m_server->errorOutput());
    EXPECT_EQ(first.captured(1), QStringLiteral("127.0.0.2"));
    // The server's own count of what all connections hold stayed within the budget.
    EXPECT_LE(first.captured(3).toLongLong(), budgetMb * 1024 * 1024);
    EXPECT_LE(first.captured(2).toLongLong(), first.captured(3).toLongLong());
    slow->resumeReading();
    EXPECT_TRUE(slow->waitUntilClosed(60000));

    // The device that reads is served, answers as big included, and never cut.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(docdb::wire::decodeDocument(honest->ok(QStringLiteral("get"), pathArguments(big))).data.value_or(docdb::Map{}).value(QStringLiteral("note")),
                  docdb::Value(note));
    EXPECT_TRUE(honest->isOpen());
    EXPECT_EQ(m_server->errorOutput().count(QStringLiteral("Connexion coupee")), 1) << m_server->errorOutput().toStdString();
}

TEST_P(UnreadAnswersTest, AStoppedServerStillHandsTheAnswersLeftUnreadThenItsCloseFrame)
{
    // A few MB left unread, all answered: the pause is above them.
    layOutBigDocument({QStringLiteral("--request-pause-kb"), QStringLiteral("16384")});
    auto slow = signedInNonReader();
    constexpr int gets = 16;
    for (int id = 3; id < 3 + gets; ++id)
        slow->send(id, QStringLiteral("get"), pathArguments(big));
    // One request at a time: once the last one starts, every answer before it was handed over.
    const qint64 last = 3 + gets;
    QCborMap unlisten;
    unlisten.insert(QLatin1String("listen"), 1);
    slow->send(last, QStringLiteral("unlisten"), unlisten);
    ASSERT_FALSE(waitForLog(QRegularExpression(QStringLiteral("request (%1) \"unlisten\"").arg(last)), 180000).isEmpty());

    m_server->askToStop();
    slow->resumeReading();
    for (qint64 id = 1; id <= last; ++id) {
        const QCborMap answer = slow->receive(60000);
        ASSERT_EQ(answer.value(QLatin1String("id")).toInteger(), id);
        EXPECT_TRUE(answer.contains(QLatin1String("ok"))) << id;
    }
    const std::optional<RawDevice::Frame> close = slow->receiveFrame(60000);
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->opcode, 8);
    EXPECT_EQ(qFromBigEndian<quint16>(close->payload.constData()), 1000);
    EXPECT_EQ(m_server->waitForExit(), 0) << m_server->errorOutput().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Transports, UnreadAnswersTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("Tls") : std::string("Plain"); });

QUrl plainUrlOf(QUrl url)
{
    url.setScheme(QStringLiteral("ws"));
    return url;
}

// The gate hears that a connection ended through its own queue, so a device coming back at
// the very moment its last one was cut may be turned away once; like any device it tries again.
bool admittedAgain(const QUrl &url, const QHostAddress &address)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        RawDevice device(url, address);
        if (device.connectSocket() && device.upgrade())
            return true;
        waitUntil([] { return false; }, 100);
    }
    return false;
}

TEST_F(HostileDeviceTest, SilentConnectionsAreCutAtTheHelloDeadlineAndOneAddressHoldsAFewOnly)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    startServers(false, {QStringLiteral("--hello-timeout-ms"), QStringLiteral("1500"),
                         QStringLiteral("--max-connections-per-address"), QStringLiteral("3")});
    const QHostAddress idler(QStringLiteral("127.0.0.2"));
    std::vector<std::unique_ptr<RawDevice>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<RawDevice>(m_server->url(), idler));
        ASSERT_TRUE(silent.back()->connectSocket());
        ASSERT_TRUE(silent.back()->upgrade()) << "connection " << i;
    }
    RawDevice oneTooMany(m_server->url(), idler);
    EXPECT_FALSE(oneTooMany.connectSocket() && oneTooMany.upgrade());
    // Another address is served meanwhile.
    RawDevice other(m_server->url(), QHostAddress(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(other.connectSocket());
    EXPECT_TRUE(other.upgrade());

    for (const auto &device : silent)
        EXPECT_TRUE(device->waitUntilClosed(15000)) << "a connection that never said hello was kept";
    EXPECT_TRUE(waitForLog(QRegularExpression(QStringLiteral("(n'a pas dit bonjour a temps)")), 1000).size() > 0);
    // Their places are free again.
    EXPECT_TRUE(admittedAgain(m_server->url(), idler));
}

class UnopenedConnectionTest : public HostileDeviceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnopenedConnectionTest, ConnectionsThatNeverFinishTheirUpgradeAreCutAtTheHelloDeadline)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    startServers(GetParam(), {QStringLiteral("--hello-timeout-ms"), QStringLiteral("1500"),
                              QStringLiteral("--max-connections-per-address"), QStringLiteral("2")});
    const QHostAddress idler(QStringLiteral("127.0.0.2"));
    // Connected (TLS made, when secure), then silent; and one that sends half its upgrade request.
    RawDevice silent(m_server->url(), idler);
    ASSERT_TRUE(silent.connectSocket());
    RawDevice halfway(m_server->url(), idler);
    ASSERT_TRUE(halfway.connectSocket());
    halfway.socket().write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n");
    halfway.socket().flush();

    EXPECT_TRUE(silent.waitUntilClosed(15000)) << "a connection silent from its start was kept";
    EXPECT_TRUE(halfway.waitUntilClosed(15000)) << "a connection with half a request was kept";
    const QString cut = QStringLiteral("n'a pas ouvert sa connexion a temps");
    EXPECT_TRUE(waitUntil([&] { return m_server->errorOutput().count(cut) == 2; }, 5000)) << m_server->errorOutput().toStdString();
    // Their places are free again.
    EXPECT_TRUE(admittedAgain(m_server->url(), idler));
}

INSTANTIATE_TEST_SUITE_P(Transports, UnopenedConnectionTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("Tls") : std::string("Plain"); });

TEST_F(HostileDeviceTest, HandshakesLeftHangingBoundTheirAddressOnlyAndEndAtTheDeadline)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    startServers(true, {QStringLiteral("--hello-timeout-ms"), QStringLiteral("1500"),
                        QStringLiteral("--max-handshakes-per-address"), QStringLiteral("2")});
    const QHostAddress stalling(QStringLiteral("127.0.0.2"));
    // TCP connections to the TLS port that never start the handshake.
    std::vector<std::unique_ptr<RawDevice>> hanging;
    for (int i = 0; i < 2; ++i) {
        hanging.push_back(std::make_unique<RawDevice>(plainUrlOf(m_server->url()), stalling));
        ASSERT_TRUE(hanging.back()->connectSocket());
    }
    waitUntil([] { return false; }, 200);
    RawDevice refused(m_server->url(), stalling);
    EXPECT_FALSE(refused.connectSocket(3000)) << "a third handshake of the same address was made";

    RawDevice honest(m_server->url(), QHostAddress(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(honest.connectSocket());
    EXPECT_TRUE(honest.upgrade());

    for (const auto &device : hanging)
        EXPECT_TRUE(device->waitUntilClosed(15000)) << "a handshake never made was kept";
    EXPECT_TRUE(admittedAgain(m_server->url(), stalling));
}

TEST_F(HostileDeviceTest, ManyTlsConnectionsInARowAreUpgradedAndTheServerStaysUp)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    // Each socket goes from its TLS handshake to the WebSocket upgrade: a hand-over that
    // corrupted the server's memory when it crossed threads.
    startServers(true, {QStringLiteral("--max-connections-per-address"), QStringLiteral("1000")});
    std::vector<std::unique_ptr<RawDevice>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<RawDevice>(m_server->url()));
        ASSERT_TRUE(idle.back()->connectSocket()) << "connection " << i;
        ASSERT_TRUE(idle.back()->upgrade()) << "connection " << i;
    }
    idle.clear();
    EXPECT_TRUE(m_server->isRunning());
    client(*m_server); // says hello
}

QCborMap helloArguments(qint64 version)
{
    QCborMap arguments;
    arguments.insert(QLatin1String("version"), version);
    return arguments;
}

TEST_F(HostileDeviceTest, EverySilentConnectionOfABurstIsCutByTheHelloDeadlineAndTheGreetedOnesStay)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    // Handshaken on the gate's threads, timed and cut from the main one: none is missed.
    startServers(true, {QStringLiteral("--hello-timeout-ms"), QStringLiteral("3000")});
    const std::unique_ptr<WireTestClient> greeted = client(*m_server);
    constexpr int addresses = 4;
    constexpr int perAddress = 30;
    std::vector<std::unique_ptr<RawDevice>> silent;
    for (int i = 0; i < addresses * perAddress; ++i) {
        silent.push_back(std::make_unique<RawDevice>(m_server->url(), QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i / perAddress))));
        ASSERT_TRUE(silent.back()->connectSocket()) << "connection " << i;
        ASSERT_TRUE(silent.back()->upgrade()) << "connection " << i;
    }
    for (std::size_t i = 0; i < silent.size(); ++i)
        EXPECT_TRUE(silent[i]->waitUntilClosed(20000)) << "connection " << i << " was kept";
    const QString cut = QStringLiteral("n'a pas dit bonjour a temps");
    EXPECT_TRUE(waitUntil([&] { return m_server->errorOutput().count(cut) == addresses * perAddress; }, 5000))
        << m_server->errorOutput().count(cut) << " cuts logged";
    EXPECT_TRUE(greeted->isOpen());
    EXPECT_EQ(greeted->ok(QStringLiteral("hello"), helloArguments(docdb::wire::protocolVersion)).toMap().value(QLatin1String("version")).toInteger(),
              docdb::wire::protocolVersion);
}

TEST_F(HostileDeviceTest, RequestsSentWithTheUpgradeRequestAreAnsweredInOrder)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    // They come before the device has read the upgrade's answer, often before the connection has
    // its session: kept for it until then. (Frames in the very read of the upgrade request are
    // lost inside the WebSocket library; no device sends them before the answer has come.)
    startServers(true, {});
    RawDevice device(m_server->url());
    ASSERT_TRUE(device.connectSocket());
    device.sendUpgradeRequest();
    ASSERT_TRUE(device.waitForUpgradeAnswer());
    device.send(1, QStringLiteral("hello"), helloArguments(docdb::wire::protocolVersion));
    device.send(2, QStringLiteral("hello"), helloArguments(docdb::wire::protocolVersion + 1));
    ASSERT_TRUE(device.readUpgradeAnswer());
    const QCborMap first = device.receive();
    EXPECT_EQ(first.value(QLatin1String("id")).toInteger(), 1);
    EXPECT_EQ(first.value(QLatin1String("ok")).toMap().value(QLatin1String("version")).toInteger(), docdb::wire::protocolVersion);
    const QCborMap second = device.receive();
    EXPECT_EQ(second.value(QLatin1String("id")).toInteger(), 2);
    EXPECT_TRUE(second.contains(QLatin1String("error"))) << "another version was accepted";
    EXPECT_TRUE(device.isOpen());
}

TEST_F(HostileDeviceTest, AConnectionHoldsABoundedNumberOfListenersAndAllAreJudgedAgainWhenAccessEnds)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    constexpr int limit = 600;
    startServers(false, {QStringLiteral("--max-listeners"), QString::number(limit)});
    const QString uid = staffOfR1(QStringLiteral("many@example.test"));
    auto device = client(*m_server);
    device->ok(QStringLiteral("signIn"), credentials(QStringLiteral("many@example.test")));
    // More listeners than one slice of the checks made again.
    for (int id = 1; id <= limit; ++id)
        device->ok(QStringLiteral("listen"), listenArguments(id, QStringLiteral("restaurants/r1/room_orders/o%1").arg(id)));
    EXPECT_EQ(errorCodeOf(device->call(QStringLiteral("listen"), listenArguments(limit + 1, QStringLiteral("restaurants/r1/room_orders/x")))),
              QStringLiteral("unavailable"));
    // The same id again replaces its listener; one ended makes room for another.
    device->ok(QStringLiteral("listen"), listenArguments(limit, QStringLiteral("restaurants/r1/room_orders/y")));
    QCborMap unlisten;
    unlisten.insert(QLatin1String("listen"), 1);
    device->ok(QStringLiteral("unlisten"), unlisten);
    device->ok(QStringLiteral("listen"), listenArguments(limit + 1, QStringLiteral("restaurants/r1/room_orders/x")));

    layOut(QStringLiteral("restaurants/r1/staff/") + uid,
           docdb::Map{{QStringLiteral("role"), docdb::Value(QStringLiteral("staff"))}, {QStringLiteral("active"), docdb::Value(false)}});
    QSet<qint64> ended;
    while (ended.size() < limit) {
        const auto push = device->nextPush();
        if (!push)
            break;
        if (push->value(QLatin1String("push")).toString() == QLatin1String("listenError"))
            ended.insert(push->value(QLatin1String("listen")).toInteger());
    }
    EXPECT_EQ(ended.size(), limit) << "listeners left open after their access ended";
}

// Two connections carrying one session, each with a listener on an order of r1.
struct TwoHolders {
    std::unique_ptr<WireTestClient> first;
    std::unique_ptr<WireTestClient> second;
};

class SessionEndTest : public HostileDeviceTest {
protected:
    TwoHolders holdersOf(const QString &email)
    {
        staffOfR1(email);
        TwoHolders holders{client(*m_server), client(*m_server)};
        QCborMap resume;
        resume.insert(QLatin1String("secret"), holders.first->ok(QStringLiteral("signIn"), credentials(email))
                                                   .toMap().value(QLatin1String("secret")).toString());
        holders.second->ok(QStringLiteral("resume"), resume);
        holders.first->ok(QStringLiteral("listen"), listenArguments(1, order));
        holders.second->ok(QStringLiteral("listen"), listenArguments(1, order));
        return holders;
    }

    // The device told its session ended, its listener ended with an error and the next
    // request refused.
    void expectEnded(WireTestClient &device, const char *which)
    {
        QStringList before;
        std::optional<QCborMap> push = device.nextPush();
        while (push && push->value(QLatin1String("push")).toString() != QLatin1String("listenError")) {
            before << push->value(QLatin1String("push")).toString();
            push = device.nextPush();
        }
        ASSERT_TRUE(push) << which << ": the listener was not ended";
        EXPECT_TRUE(before.contains(QStringLiteral("sessionEnded"))) << which << ": the device was not told";
        EXPECT_EQ(errorCodeOf(device.call(QStringLiteral("get"), pathArguments(order))), QStringLiteral("permission-denied"))
            << which;
    }

    const QString order = QStringLiteral("restaurants/r1/room_orders/o1");
};

TEST_F(SessionEndTest, SigningOutEndsTheSessionOnEveryConnectionCarryingIt)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    startServers(false, {});
    layOut(order, docdb::Map{{QStringLiteral("table"), docdb::Value(QStringLiteral("T1"))}});
    TwoHolders holders = holdersOf(QStringLiteral("out@example.test"));
    holders.first->ok(QStringLiteral("signOut"));
    expectEnded(*holders.second, "the other connection");
    // Signing in again opens the way again.
    holders.second->ok(QStringLiteral("signIn"), credentials(QStringLiteral("out@example.test")));
    EXPECT_TRUE(holders.second->ok(QStringLiteral("get"), pathArguments(order)).isMap());
}

TEST_F(SessionEndTest, APasswordResetEndsTheSessionsOnEveryConnectionAtOnce)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    startServers(false, {});
    layOut(order, docdb::Map{{QStringLiteral("table"), docdb::Value(QStringLiteral("T1"))}});
    TwoHolders holders = holdersOf(QStringLiteral("reset@example.test"));

    // As the database owner does on a reset request.
    char hash[crypto_pwhash_STRBYTES];
    const QByteArray newPassword = "another long one 99";
    ASSERT_EQ(crypto_pwhash_str(hash, newPassword.constData(), quint64(newPassword.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE), 0);
    docdb::PgConnection owner(DocumentServerProcess::databaseUrl(), QString());
    owner.connect();
    owner.exec("SELECT \"" + m_server->authSchema().toUtf8() + "\".reset_password($1, $2)", {"reset@example.test", QByteArray(hash)});

    expectEnded(*holders.first, "the first connection");
    expectEnded(*holders.second, "the second connection");
}

QString signInCode(WireTestClient &device, const QString &email)
{
    return errorCodeOf(device.call(QStringLiteral("signIn"), credentials(email)));
}

TEST_F(HostileDeviceTest, SignInsAreBoundedPerConnectionAndPerAddress)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    startServers(false, {QStringLiteral("--sign-ins-per-minute-per-connection"), QStringLiteral("3"),
                         QStringLiteral("--sign-ins-per-minute-per-address"), QStringLiteral("5")});
    const QString tooMany = QStringLiteral("too-many-requests");
    const QString wrong = QStringLiteral("invalid-credential");
    // Malformed addresses count as sign-ins but derive nothing: the five are made well within
    // the 12 s in which the address earns a sixth, however slow the machine derives.
    const QString malformed = QStringLiteral("invalid-email");
    auto first = client(*m_server);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(signInCode(*first, QStringLiteral("nobody%1").arg(i)), malformed) << i;
    EXPECT_EQ(signInCode(*first, QStringLiteral("nobody9@example.test")), tooMany) << "a fourth on one connection";

    auto second = client(*m_server);
    for (int i = 3; i < 5; ++i)
        EXPECT_EQ(signInCode(*second, QStringLiteral("nobody%1").arg(i)), malformed) << i;
    EXPECT_EQ(signInCode(*second, QStringLiteral("nobody8@example.test")), tooMany) << "a sixth from one address";

    // Another address signs in meanwhile.
    RawDevice other(m_server->url(), QHostAddress(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(other.connectSocket());
    ASSERT_TRUE(other.upgrade());
    other.send(1, QStringLiteral("signIn"), credentials(QStringLiteral("nobody7@example.test")));
    EXPECT_EQ(errorCodeOf(other.receive()), wrong);
}

TEST_F(HostileDeviceTest, DerivationsBeyondTheirPoolAndQueueAreRefusedAtOnce)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    startServers(false, {QStringLiteral("--password-threads"), QStringLiteral("1"), QStringLiteral("--password-queue"),
                         QStringLiteral("1")});
    // Three at once from three addresses: one derives, one waits, one is refused.
    std::vector<std::unique_ptr<RawDevice>> devices;
    for (int i = 0; i < 3; ++i) {
        devices.push_back(std::make_unique<RawDevice>(m_server->url(), QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2))));
        ASSERT_TRUE(devices.back()->connectSocket());
        ASSERT_TRUE(devices.back()->upgrade());
    }
    for (int i = 0; i < 3; ++i)
        devices[size_t(i)]->send(1, QStringLiteral("signIn"), credentials(QStringLiteral("flood%1@example.test").arg(i)));
    QStringList codes;
    for (const auto &device : devices)
        codes << errorCodeOf(device->receive());
    EXPECT_EQ(codes.count(QStringLiteral("invalid-credential")), 2) << codes.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(codes.count(QStringLiteral("too-many-requests")), 1) << codes.join(QLatin1Char(' ')).toStdString();
}

TEST_F(HostileDeviceTest, PasswordResetsWaitInABoundedQueueOfTheirOwnWhileReadsGoOn)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    constexpr int queue = 2;
    // A relay is set (none listens there: the mails wait in the outbox), so resets are recorded.
    startServers(false, {QStringLiteral("--pool"), QStringLiteral("2"), QStringLiteral("--reset-queue"), QString::number(queue),
                         QStringLiteral("--resets-per-hour-per-address"), QStringLiteral("1000"),
                         QStringLiteral("--smtp-url"), QStringLiteral("smtp://127.0.0.1:1"), QStringLiteral("--mail-from"),
                         QStringLiteral("caisse@bistro.test"), QStringLiteral("--public-url"), QStringLiteral("http://127.0.0.1:1")});
    staffOfR1(QStringLiteral("reader@example.test"));
    const QString order = QStringLiteral("restaurants/r1/room_orders/o1");
    layOut(order, docdb::Map{{QStringLiteral("table"), docdb::Value(QStringLiteral("T1"))}});
    auto reader = client(*m_server);
    reader->ok(QStringLiteral("signIn"), credentials(QStringLiteral("reader@example.test")));

    // Every reset held up in the database: the first one recording blocks, those after it wait.
    docdb::PgConnection holder(DocumentServerProcess::databaseUrl(), QString());
    holder.connect();
    holder.exec("BEGIN");
    holder.exec("LOCK TABLE \"" + m_server->authSchema().toUtf8() + "\".reset_requests IN ACCESS EXCLUSIVE MODE");
    constexpr int flood = 10;
    std::vector<std::unique_ptr<RawDevice>> flooders;
    for (int i = 0; i < flood; ++i) {
        flooders.push_back(std::make_unique<RawDevice>(m_server->url(), QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2))));
        ASSERT_TRUE(flooders.back()->connectSocket());
        ASSERT_TRUE(flooders.back()->upgrade());
        QCborMap reset;
        reset.insert(QLatin1String("email"), QStringLiteral("someone%1@example.test").arg(i));
        flooders.back()->send(1, QStringLiteral("sendPasswordReset"), reset);
    }
    // Those beyond the one recording and its queue are refused at once; reads are served meanwhile.
    int refused = 0;
    std::vector<RawDevice *> waiting;
    for (const auto &device : flooders) {
        const QCborMap answer = device->receive(3000);
        if (errorCodeOf(answer) == QStringLiteral("too-many-requests"))
            ++refused;
        else if (answer.isEmpty())
            waiting.push_back(device.get());
    }
    EXPECT_EQ(refused, flood - 1 - queue);
    EXPECT_EQ(docdb::wire::decodeDocument(reader->ok(QStringLiteral("get"), pathArguments(order))).data.value_or(docdb::Map{}).value(QStringLiteral("table")),
              docdb::Value(QStringLiteral("T1")));

    holder.exec("ROLLBACK");
    EXPECT_EQ(waiting.size(), std::size_t(1 + queue));
    for (RawDevice *device : waiting)
        EXPECT_TRUE(device->receive().contains(QLatin1String("ok")));
}

// How a flooder asks again once refused for its rate.
enum class Pace { WaitsForEachAnswer, SendsAllAhead };

class RefusedFloodTest : public HostileDeviceTest {
protected:
    static constexpr int admitted = 2;
    static constexpr int beforeCut = 5;

    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        // The server logs each request it starts and each it refuses: its own count.
        qputenv("QT_LOGGING_RULES", "orvanel.server.requests.debug=true");
        startServers(false, {QStringLiteral("--sign-ins-per-minute-per-connection"), QString::number(admitted),
                             QStringLiteral("--refused-pause-ms"), QStringLiteral("100"),
                             QStringLiteral("--refusals-before-cut"), QString::number(beforeCut)});
    }
    void TearDown() override { qunsetenv("QT_LOGGING_RULES"); }

    qsizetype logged(const QString &pattern) const { return m_server->errorOutput().count(QRegularExpression(pattern)); }
};

class RefusedFloodPaceTest : public RefusedFloodTest, public ::testing::WithParamInterface<Pace> {};

TEST_P(RefusedFloodPaceTest, AConnectionRefusedForItsRateIsReadNoFurtherThanItsBoundThenCut)
{
    constexpr int sent = 200;
    RawDevice flooder(m_server->url(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(flooder.connectSocket());
    ASSERT_TRUE(flooder.upgrade());
    const auto signIn = [&](int id) {
        flooder.send(id, QStringLiteral("signIn"), credentials(QStringLiteral("nobody%1@example.test").arg(id)));
    };
    if (GetParam() == Pace::SendsAllAhead) {
        for (int id = 1; id <= sent; ++id)
            signIn(id);
    }
    QStringList codes;
    for (int id = 1; id <= sent; ++id) {
        if (GetParam() == Pace::WaitsForEachAnswer)
            signIn(id);
        const QCborMap answer = flooder.receive(10000);
        if (answer.isEmpty())
            break;
        codes << errorCodeOf(answer);
    }
    EXPECT_TRUE(flooder.waitUntilClosed(10000)) << "a connection refused again and again was kept";
    EXPECT_FALSE(waitForLog(QRegularExpression(QStringLiteral("(refuse %1 fois de suite)").arg(beforeCut)), 10000).isEmpty())
        << m_server->errorOutput().right(2000).toStdString();

    EXPECT_EQ(logged(QStringLiteral("request \\d+ \"signIn\"")), admitted + beforeCut) << "requests read from the flooder";
    EXPECT_EQ(logged(QStringLiteral("refused \\d+ \"signIn\".*too-many-requests")), beforeCut);
    EXPECT_EQ(logged(QStringLiteral("Connexion coupee")), 1);
    // Each answer that came is the one due; what was still on its way may go with the cut,
    // not when the flooder waited for each.
    QStringList due(admitted, QStringLiteral("invalid-credential"));
    due << QStringList(beforeCut, QStringLiteral("too-many-requests"));
    if (GetParam() == Pace::SendsAllAhead)
        due = due.mid(0, codes.size());
    EXPECT_EQ(codes.join(QLatin1Char(' ')).toStdString(), due.join(QLatin1Char(' ')).toStdString());

    // Another device of the same address is served.
    RawDevice other(m_server->url(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.connectSocket());
    ASSERT_TRUE(other.upgrade());
    other.send(1, QStringLiteral("hello"), helloArguments(docdb::wire::protocolVersion));
    EXPECT_TRUE(other.receive().contains(QLatin1String("ok")));
}

TEST_F(RefusedFloodTest, ASlowedConnectionsOtherRequestsAreAnsweredAndDoNotClearItsRefusals)
{
    RawDevice device(m_server->url());
    ASSERT_TRUE(device.connectSocket());
    ASSERT_TRUE(device.upgrade());
    qint64 id = 0;
    const auto ask = [&](const QString &op, const QCborMap &arguments) {
        device.send(++id, op, arguments);
        const QCborMap answer = device.receive(10000);
        return answer.contains(QLatin1String("ok")) ? QStringLiteral("ok") : errorCodeOf(answer);
    };
    QStringList codes;
    for (int i = 0; i < admitted + beforeCut; ++i) {
        codes << ask(QStringLiteral("signIn"), credentials(QStringLiteral("someone@example.test")));
        if (i >= admitted && i + 1 < admitted + beforeCut)
            codes << ask(QStringLiteral("hello"), helloArguments(docdb::wire::protocolVersion));
    }
    QStringList due(admitted, QStringLiteral("invalid-credential"));
    for (int i = 0; i < beforeCut; ++i)
        due << QStringLiteral("too-many-requests") << QStringLiteral("ok");
    due.removeLast();
    EXPECT_EQ(codes.join(QLatin1Char(' ')).toStdString(), due.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(device.waitUntilClosed(10000));
}

INSTANTIATE_TEST_SUITE_P(Paces, RefusedFloodPaceTest, ::testing::Values(Pace::WaitsForEachAnswer, Pace::SendsAllAhead),
                         [](const auto &info) {
                             return info.param == Pace::SendsAllAhead ? std::string("SendsAllAhead") : std::string("WaitsForEachAnswer");
                         });

} // namespace
