/*
 * Drives RemoteLink against a FakeDocumentServer and checks both ends of the conversation. A test
 * sets the server's handler to choose the answers, opens a link with optionsFor, runs calls to
 * their end with runTask, then compares the results with the requests the server recorded. The
 * greeting, and the resume of a kept session, go out ahead of the test's own calls. Connecting,
 * pushes and reconnecting arrive through the event loop, so they are watched with QSignalSpy and
 * awaited. Where a server and a link share a scope, the server is declared first, so that the link
 * is destroyed before it.
 */
#include "cloud_error_code.h"
#include "fake_document_server.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/remote/link_frames.h"
#include "platform/docdb/remote/remote_link.h"

#include "support/run_task.h"
#include "tests/support/wait_limit.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using docdb::CloudError;
using docdb::remote::LinkOptions;
using docdb::remote::RemoteLink;
using testsupport::runTask;

namespace {

// The 15 seconds are far above what a local answer takes, so a test runs into the timeout only
// when it asks for a short one, such as the 300 ms of the silence tests.
LinkOptions optionsFor(const QUrl &url, std::chrono::milliseconds timeout = std::chrono::seconds(15))
{
    LinkOptions options;
    options.url = url;
    options.responseTimeout = timeout;
    return options;
}

// Keeps the order of arrival, so that a whole exchange compares with one list such as {"hello",
// "get"}. A request without an "op" gives an empty string instead of being left out, and still
// breaks the comparison.
QStringList ops(const QList<QCborMap> &requests)
{
    QStringList out;
    for (const auto &request : requests)
        out << request.value(QStringLiteral("op")).toString();
    return out;
}

// The server reads a request written around encoded arguments as the frame built from the
// same arguments as a map, byte for byte, whatever the size of the map's header.
TEST(RemoteLinkFrames, ARequestAroundEncodedArgumentsIsTheSameFrame)
{
    namespace frames = docdb::remote::frames;
    // CBOR keeps the size of a map in its first byte up to 23 entries, in one more byte up to 255
    // and in two more from 256. The frame puts its id and op beside the arguments, so 21 fields
    // make 23 and still fit the first byte, 22 make 24 and do not, and 254 make 256.
    for (const int fields : {0, 1, 21, 22, 250, 254, 300}) {
        QCborMap arguments;
        // Integers and strings alternate. The accented letter takes two bytes in UTF-8, so this
        // text has four characters but five bytes, and a length counted in characters would show.
        for (int i = 0; i < fields; ++i)
            arguments.insert(QStringLiteral("f%1").arg(i), i % 2 ? QCborValue(QStringLiteral("caf\u00e9")) : QCborValue(i));
        // CBOR holds 1 and 23 in a single byte, 23 being the last that fits, while 70000 no longer
        // fits 16 bits and takes five bytes.
        for (const quint64 id : {quint64(1), quint64(23), quint64(70000)})
            EXPECT_EQ(frames::request(id, QStringLiteral("commit"), frames::encodedArguments(arguments)),
                      frames::request(id, QStringLiteral("commit"), arguments))
                << fields << " fields, id " << id;
    }
    // Arguments have to be an encoded map. An array, or no bytes at all, gives an empty frame,
    // which the caller can test for, instead of a malformed request.
    EXPECT_TRUE(frames::request(1, QStringLiteral("get"), QCborValue(QCborArray{1}).toCbor()).isEmpty());
    EXPECT_TRUE(frames::request(1, QStringLiteral("get"), QByteArray()).isEmpty());
}

// The first call is made before the link has had a connection, so it has to wait until hello is
// through and then go out by itself.
TEST(RemoteLink, GreetsThenAnswersCallsOnTheCallersThread)
{
    FakeDocumentServer server;
    // An Answer holds the result, the error map and a flag that keeps the server silent. Here
    // "get" gives its path back, and another op that reaches the handler is refused with one fixed
    // error.
    server.handler = [](const QCborMap &request) {
        if (request.value(QStringLiteral("op")).toString() == QStringLiteral("get"))
            return FakeDocumentServer::Answer{QCborMap{{QStringLiteral("path"), request.value(QStringLiteral("path"))}}, {}, false};
        return FakeDocumentServer::Answer{{}, QCborMap{{QStringLiteral("tag"), QStringLiteral("cloud_firestore")},
                                                        {QStringLiteral("code"), QStringLiteral("permission-denied")},
                                                        {QStringLiteral("message"), QStringLiteral("non")}},
                                          false};
    };
    RemoteLink link(optionsFor(server.url()));
    QSignalSpy connected(&link, &RemoteLink::connected);

    QThread *resumedOn = nullptr;
    // The thread is noted inside the coroutine, right after the co_await. Looking at it after
    // runTask would prove nothing, because runTask returns to its caller's thread wherever the
    // link resumed the coroutine.
    auto getAndNote = [&]() -> QCoro::Task<QCborValue> {
        const QCborMap arguments{{QStringLiteral("path"), QStringLiteral("a/b")}};
        const QCborValue value = co_await link.call(QStringLiteral("get"), arguments);
        resumedOn = QThread::currentThread();
        co_return value;
    };
    const QCborValue answer = runTask(getAndNote());
    EXPECT_EQ(answer.toMap().value(QStringLiteral("path")).toString(), QStringLiteral("a/b"));
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_TRUE(link.isConnected());
    // The signal may have come while runTask was running the event loop. wait() sees only signals
    // that come after it starts, so the count is looked at first.
    EXPECT_TRUE(connected.count() == 1 || connected.wait(testsupport::kWaitLimitMs));
    ASSERT_EQ(ops(server.requests), (QStringList{"hello", "get"}));
    EXPECT_EQ(server.requests[0].value(QStringLiteral("version")).toInteger(), 1);

    // Both ways of calling must turn a refusal into a CloudError. callForFrame hands over raw
    // frames, but an error frame must not pass for an answer.
    for (const bool wholeFrame : {false, true}) {
        try {
            if (wholeFrame)
                runTask(link.callForFrame(QStringLiteral("commit"), docdb::remote::frames::encodedArguments({})));
            else
                runTask(link.call(QStringLiteral("commit")));
            ADD_FAILURE() << "no error";
        } catch (const CloudError &error) {
            EXPECT_EQ(error.tag(), QStringLiteral("cloud_firestore"));
            EXPECT_EQ(error.code(), QStringLiteral("permission-denied"));
            EXPECT_EQ(error.message(), QStringLiteral("non"));
        }
    }

    // The whole answer frame, for a caller that reads it itself.
    const QByteArray frame = runTask(link.callForFrame(
        QStringLiteral("get"), docdb::remote::frames::encodedArguments({{QStringLiteral("path"), QStringLiteral("c/d")}})));
    // call() hands out what lies under "ok"; here the caller gets the envelope around it too, with
    // the id of the request.
    const QCborMap whole = QCborValue::fromCbor(frame).toMap();
    EXPECT_TRUE(whole.value(QStringLiteral("id")).isInteger());
    EXPECT_EQ(whole.value(QStringLiteral("ok")).toMap().value(QStringLiteral("path")).toString(), QStringLiteral("c/d"));

    // Told without waiting (its refusal is dropped): sent in order all the same.
    const qsizetype heard = server.requests.size();
    // tell() gives nothing to wait for, so the "get" after it serves as the marker: once that is
    // answered, the "unlisten" sent before it on the same connection has been recorded.
    link.tell(QStringLiteral("unlisten"), QCborMap{{QStringLiteral("listen"), 3}});
    runTask(link.call(QStringLiteral("get")));
    EXPECT_EQ(ops(server.requests.mid(heard)), (QStringList{"unlisten", "get"}));
    EXPECT_EQ(server.requests[heard].value(QStringLiteral("listen")).toInteger(), 3);
}

// Each thread runs its own event loop; the link lives on this one.
TEST(RemoteLink, ManyCallersFromSeveralThreadsEachGetTheirOwnAnswer)
{
    FakeDocumentServer server;
    // Sends the number back, so that a caller can tell its own answer from one meant for another.
    server.handler = [](const QCborMap &request) {
        return FakeDocumentServer::Answer{request.value(QStringLiteral("n")), {}, false};
    };
    RemoteLink link(optionsFor(server.url()));
    QList<QThread *> threads;
    std::atomic<int> right{0};
    for (int t = 0; t < 4; ++t) {
        QThread *thread = QThread::create([&link, &right, t] {
            const auto echo = [&link](qint64 n) -> QCoro::Task<bool> {
                QThread *caller = QThread::currentThread();
                // Named: g++ 12 miscompiles an initializer list inside a co_await expression.
                const QCborMap arguments{{QStringLiteral("n"), n}};
                const QCborValue answer = co_await link.call(QStringLiteral("echo"), arguments);
                // Both must hold for the call to count: the answer is the caller's own, and the
                // coroutine went on in the thread that made the call.
                co_return answer.toInteger() == n && QThread::currentThread() == caller;
            };
            for (int i = 0; i < 25; ++i) {
                // Thread t asks for t * 100 + i with i below 25, so thread 2 uses 200 to 224. The
                // ranges do not overlap, and an answer given to the wrong thread cannot look
                // right.
                if (runTask(echo(t * 100 + i)))
                    ++right;
            }
        });
        threads.append(thread);
        thread->start();
    }
    // The link and the server live on this thread and need its event loop to answer. Waiting in
    // slices of 10 ms inside qWaitFor keeps the loop running; one long wait() would hold up the
    // very answers the threads are waiting for.
    for (QThread *thread : threads)
        ASSERT_TRUE(QTest::qWaitFor([thread] { return thread->wait(10); }, 30000));
    qDeleteAll(threads);
    // Four threads with 25 calls each.
    EXPECT_EQ(right, 100);
}

// Three connections in turn: one that resumes the session, one whose resume is refused, and one
// with no session left. The refusal has to make the link forget the secret, or the third
// connection would send "resume" and signal the refusal again.
TEST(RemoteLink, ResumesTheKeptSessionFirstAndReportsARefusalOnce)
{
    FakeDocumentServer server;
    bool refuse = false;
    server.handler = [&](const QCborMap &request) {
        if (request.value(QStringLiteral("op")).toString() == QStringLiteral("resume") && refuse)
            return FakeDocumentServer::Answer{{}, QCborMap{{QStringLiteral("tag"), QStringLiteral("firebase_auth")},
                                                            {QStringLiteral("code"), QStringLiteral("user-token-expired")},
                                                            {QStringLiteral("message"), QStringLiteral("gone")}},
                                              false};
        return FakeDocumentServer::Answer{QCborValue(QCborValue::Null), {}, false};
    };
    RemoteLink link(optionsFor(server.url()));
    // Set before the event loop gets to run, so that the first connection already has a session to
    // resume.
    link.setSessionSecret(QStringLiteral("s3cret"));
    QSignalSpy connected(&link, &RemoteLink::connected);
    QSignalSpy refused(&link, &RemoteLink::sessionRefused);
    runTask(link.call(QStringLiteral("get")));
    ASSERT_EQ(ops(server.requests), (QStringList{"hello", "resume", "get"}));
    EXPECT_EQ(server.requests[1].value(QStringLiteral("secret")).toString(), QStringLiteral("s3cret"));
    EXPECT_EQ(refused.count(), 0);

    // The session ended on the server while the connection was down.
    refuse = true;
    // Emptied before the connection is closed, so that the list starts with the hello of the next
    // one.
    server.requests.clear();
    server.closeClients();
    // connected comes even though the resume was refused: the link stays usable without a session.
    // The count is 2 because the first connection is included.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 2; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(refused.count(), 1);
    runTask(link.call(QStringLiteral("get")));
    EXPECT_EQ(ops(server.requests), (QStringList{"hello", "resume", "get"}));

    // Signed out now: the next connection is anonymous.
    server.requests.clear();
    server.closeClients();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 3; }, testsupport::kWaitLimitMs));
    runTask(link.call(QStringLiteral("get")));
    EXPECT_EQ(ops(server.requests), (QStringList{"hello", "get"}));
    EXPECT_EQ(refused.count(), 1);
}

TEST(RemoteLink, PushesReachListenersAndABrokenConnectionComesBack)
{
    FakeDocumentServer server;
    RemoteLink link(optionsFor(server.url()));
    QSignalSpy connected(&link, &RemoteLink::connected);
    QSignalSpy disconnected(&link, &RemoteLink::disconnected);
    QSignalSpy pushed(&link, &RemoteLink::pushed);
    // No call has been made; the link connects by itself once the event loop runs.
    ASSERT_TRUE(connected.wait(testsupport::kWaitLimitMs));

    server.push(QCborMap{{QStringLiteral("push"), QStringLiteral("docs")}, {QStringLiteral("listen"), 7}});
    ASSERT_TRUE(pushed.wait(testsupport::kWaitLimitMs));
    // The signal carries the pushed map whole, so a receiver can read from "listen" which of its
    // listeners is meant.
    EXPECT_EQ(pushed[0][0].value<QCborMap>().value(QStringLiteral("listen")).toInteger(), 7);

    server.closeClients();
    // The link reports the loss first and the new connection later, so both counts are awaited
    // together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected.count() == 1 && connected.count() == 2; }, testsupport::kWaitLimitMs));
    EXPECT_TRUE(link.isConnected());
    EXPECT_EQ(server.connections, 2);
}

// Where the link hands over to its users: an answer, or one of its signals.
enum class Handover { Answer, Connected, Pushed, SessionRefused, Disconnected };

// code stays unset while the call is pending, becomes an empty string on success and the error's
// code on failure. Both parameters are references held across the co_await: code has to outlive
// the call, while link may be gone by then and is not touched afterwards.
QCoro::Task<void> callAndNote(RemoteLink &link, std::optional<QString> &code)
{
    try {
        co_await link.call(QStringLiteral("get"));
        code = QString();
    } catch (const CloudError &error) {
        code = error.code();
    }
}

// A user may call the link again and destroy it from wherever the link hands over to it:
// the call it made ends as "unavailable", and the link touches nothing of itself after.
TEST(RemoteLink, AUserMayCallTheLinkAgainAndDestroyItWhereverTheLinkHandsOver)
{
    for (const Handover handover :
         {Handover::Answer, Handover::Connected, Handover::Pushed, Handover::SessionRefused, Handover::Disconnected}) {
        SCOPED_TRACE(int(handover));
        FakeDocumentServer server;
        server.handler = [&](const QCborMap &request) {
            if (handover == Handover::SessionRefused && request.value(QStringLiteral("op")).toString() == QStringLiteral("resume"))
                return FakeDocumentServer::Answer{{}, QCborMap{{QStringLiteral("tag"), QStringLiteral("firebase_auth")},
                                                                {QStringLiteral("code"), QStringLiteral("user-token-expired")},
                                                                {QStringLiteral("message"), QStringLiteral("gone")}},
                                                  false};
            return FakeDocumentServer::Answer{QCborValue(QCborValue::Null), {}, false};
        };
        auto link = std::make_unique<RemoteLink>(optionsFor(server.url()));
        // A refused session needs a "resume" request, and the link sends one only if it holds a
        // secret.
        if (handover == Handover::SessionRefused)
            link->setSessionSecret(QStringLiteral("s3cret"));
        std::optional<QString> code;
        const auto callAndDestroy = [&] {
            // The returned task is dropped, but the coroutine lives on until its call ends and
            // then fills in code. The call is therefore still open when reset() destroys the link
            // on the next line.
            callAndNote(*link, code);
            link.reset();
        };
        QObject receiver;
        // The receiver lives on the link's thread, so the connection is direct: callAndDestroy
        // runs inside the link's own emit, and the link no longer exists when that emit returns.
        const auto destroyOn = [&](auto signal) { QObject::connect(link.get(), signal, &receiver, callAndDestroy); };
        switch (handover) {
        case Handover::Answer: break;
        case Handover::Connected: destroyOn(&RemoteLink::connected); break;
        case Handover::Pushed: destroyOn(&RemoteLink::pushed); break;
        case Handover::SessionRefused: destroyOn(&RemoteLink::sessionRefused); break;
        case Handover::Disconnected: destroyOn(&RemoteLink::disconnected); break;
        }
        // The lambda has a name because the coroutine still reads its captures after the co_await;
        // a temporary would be gone by then.
        const auto answerThenDestroy = [&]() -> QCoro::Task<void> {
            co_await link->call(QStringLiteral("get"));
            callAndDestroy();
        };
        if (handover == Handover::Answer)
            answerThenDestroy();
        // A push or a loss needs a connection that is up, so these two cases wait for it first. In
        // the others the handover comes while connecting or with the first answer.
        if (handover == Handover::Pushed || handover == Handover::Disconnected) {
            QSignalSpy connected(link.get(), &RemoteLink::connected);
            ASSERT_TRUE(connected.wait(testsupport::kWaitLimitMs));
            if (handover == Handover::Pushed)
                server.push(QCborMap{{QStringLiteral("push"), QStringLiteral("docs")}, {QStringLiteral("listen"), 7}});
            else
                server.closeClients();
        }
        // code gets its value only when the second call has ended. A call forgotten together with
        // its link would leave it unset, and the wait would time out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return code.has_value(); }, testsupport::kWaitLimitMs));
        EXPECT_FALSE(link);
        EXPECT_EQ(*code, docdb::codes::unavailable);
    }
}

TEST(RemoteLink, ASilentServerCountsAsGoneAfterTheResponseTimeout)
{
    FakeDocumentServer server;
    // The last field set to true leaves the request unanswered while the connection stays open, so
    // nothing but the timeout can tell the link that something is wrong.
    server.handler = [](const QCborMap &) { return FakeDocumentServer::Answer{{}, {}, true}; };
    RemoteLink link(optionsFor(server.url(), std::chrono::milliseconds(300)));
    QSignalSpy connected(&link, &RemoteLink::connected);
    ASSERT_TRUE(connected.wait(testsupport::kWaitLimitMs));
    // Idle for longer than the timeout first: the watch must start again with the request.
    QTest::qWait(700);
    // errorCode gives the code of the CloudError thrown, or an empty string if there was none.
    EXPECT_EQ(errorCode([&] { runTask(link.call(QStringLiteral("get"))); }), docdb::codes::unavailable);
    // And it comes back by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 2; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(server.connections, 2);
}

// A fake server on a thread of its own, answering while the test's thread is held up.
class ServerOnItsOwnThread {
public:
    ServerOnItsOwnThread()
    {
        // m_context has no work of its own. It belongs to m_thread, and so gives invokeMethod a
        // target whose functions run there.
        m_context.moveToThread(&m_thread);
        m_thread.start();
        // The server is built on the thread that is to serve it, because its sockets get their
        // events from the thread they were made on. The blocking call also makes sure that
        // m_server is set when the constructor goes on to read its URL.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server = std::make_unique<FakeDocumentServer>();
                m_server->answered = [this](const QCborMap &request) {
                    // Other answers are not counted, so the greeting cannot be taken for the
                    // answer a test is waiting for.
                    if (request.value(QStringLiteral("op")).toString() == QStringLiteral("get"))
                        m_answeredGets.release();
                };
            },
            Qt::BlockingQueuedConnection);
        m_url = m_server->url();
    }
    ~ServerOnItsOwnThread()
    {
        // The server has to go on its own thread and before quit(): once that thread's event loop
        // has ended, nothing would run the function and this blocking call would not return.
        QMetaObject::invokeMethod(&m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url() const { return m_url; }
    // Blocks the calling thread until the server has written its answer to one more "get".
    bool waitForAnsweredGet() { return m_answeredGets.tryAcquire(1, 10000); }

private:
    QSemaphore m_answeredGets;
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<FakeDocumentServer> m_server;
    QUrl m_url;
};

// The link shares its thread: held up longer than the response timeout (a long job of the
// application), it reads the answers waiting for it before it judges the server silent.
TEST(RemoteLink, AnswersWaitingWhileItsThreadWasHeldUpAreNotTakenForSilence)
{
    ServerOnItsOwnThread server;
    RemoteLink link(optionsFor(server.url(), std::chrono::milliseconds(300)));
    QSignalSpy connected(&link, &RemoteLink::connected);
    ASSERT_TRUE(connected.wait(testsupport::kWaitLimitMs));
    QSignalSpy disconnected(&link, &RemoteLink::disconnected);
    for (int round = 0; round < 3; ++round) {
        // The call starts here but is awaited only after the sleep. Its request has to leave
        // without the help of this thread's event loop, which does not run until runTask;
        // otherwise the server would have nothing to answer.
        auto calling = link.call(QStringLiteral("get"));
        // Held up past the timeout, and until the answer waits on the socket however slow the server's thread.
        QThread::msleep(700);
        ASSERT_TRUE(server.waitForAnsweredGet());
        // When runTask starts the loop, both the 300 ms watch and the waiting answer are due, and
        // the answer has to win.
        EXPECT_EQ(errorCode([&] { runTask(std::move(calling)); }), QString()) << round;
    }
    // A loss followed by a quick reconnect could still let the calls succeed, so it is ruled out
    // separately.
    EXPECT_EQ(disconnected.count(), 0);
}

TEST(RemoteLink, CallsFailAtOnceWhileTheServerCannotBeReached)
{
    // The port is borrowed from a server that is destroyed at the end of the block, so nothing of
    // this test listens there any more.
    quint16 port = 0;
    {
        FakeDocumentServer gone;
        port = quint16(gone.url().port());
    }
    RemoteLink link(optionsFor(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port))));
    EXPECT_EQ(errorCode([&] { runTask(link.call(QStringLiteral("get"))); }), docdb::codes::unavailable);
    // The first call may fail along with the connection attempt. This one comes when the link
    // already knows of the failure, and must not sit waiting for a later attempt either.
    EXPECT_EQ(errorCode([&] { runTask(link.call(QStringLiteral("get"))); }), docdb::codes::unavailable);
    EXPECT_FALSE(link.isConnected());
}

TEST(RemoteLink, PlainWebSocketsOnlyToThisMachine)
{
    // In turn: plain ws to another address, plain ws to another host name, a scheme that is not a
    // WebSocket at all, and wss without a host. The constructor itself throws, before there is a
    // link to call.
    for (const char *url : {"ws://192.0.2.10:8443", "ws://example.org:80", "http://127.0.0.1:80", "wss://"}) {
        EXPECT_EQ(errorCode([&] { RemoteLink link(optionsFor(QUrl(QString::fromLatin1(url)))); }),
                  docdb::codes::invalidArgument)
            << url;
    }
}

// A self-signed certificate for "elsewhere.invalid", made by the openssl tool.
struct SelfSigned {
    QSslConfiguration server;
    QByteArray sha256;
};
// Gives nothing if the tool is missing, fails or takes more than 30 seconds, or if its files
// cannot be read, so that the test can be skipped instead of failing on such a machine.
std::optional<SelfSigned> makeSelfSigned(const QTemporaryDir &dir)
{
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                   "-subj", "/CN=elsewhere.invalid", "-keyout", key, "-out", cert});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return std::nullopt;
    QFile certFile(cert);
    QFile keyFile(key);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    SelfSigned out;
    out.server = QSslConfiguration::defaultConfiguration();
    out.server.setLocalCertificate(certificate);
    // The key type has to agree with the one asked of openssl above, an elliptic curve key; -nodes
    // leaves it without a passphrase, so it can be read directly.
    out.server.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    // This is the server's side: it asks its clients for no certificate. How the link checks the
    // server is not affected.
    out.server.setPeerVerifyMode(QSslSocket::VerifyNone);
    // The fingerprint is taken over the DER form, not the PEM text, and written as 64 lower-case
    // hex digits.
    out.sha256 = QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toHex();
    return out;
}

TEST(RemoteLink, ASelfSignedServerIsAcceptedOnlyWhenItsCertificateIsPinned)
{
    QTemporaryDir dir;
    const auto tls = makeSelfSigned(dir);
    if (!tls)
        GTEST_SKIP() << "the openssl tool cannot make a certificate here";
    FakeDocumentServer server(tls->server);

    LinkOptions pinned = optionsFor(server.url(QStringLiteral("wss")), std::chrono::seconds(5));
    // As an administrator copies it: upper case with colons.
    QByteArray shown;
    // Takes two digits at a time and puts a colon before every pair but the first: "ab12cd"
    // becomes "AB:12:CD", and the 64 digits become 95 characters.
    for (int i = 0; i < tls->sha256.size(); i += 2)
        shown += (i ? ":" : "") + tls->sha256.mid(i, 2).toUpper();
    pinned.pinnedCertificateSha256 = shown;
    // The certificate is signed by itself and made out to another name, so the usual checks would
    // turn it down; the pin is what lets this link in.
    RemoteLink trusting(pinned);
    EXPECT_TRUE(runTask(trusting.call(QStringLiteral("get"))).isNull());

    LinkOptions other = pinned;
    // A pin of the right length and form that belongs to another certificate.
    other.pinnedCertificateSha256 = QByteArray(64, 'a');
    RemoteLink wrongPin(other);
    RemoteLink unpinned(optionsFor(server.url(QStringLiteral("wss")), std::chrono::seconds(5)));
    for (RemoteLink *link : {&wrongPin, &unpinned}) {
        EXPECT_EQ(errorCode([&] { runTask(link->call(QStringLiteral("get"))); }), docdb::codes::unavailable);
        EXPECT_FALSE(link->isConnected());
    }
    // The one "get" is the trusting link's. The other two links were stopped before theirs was
    // sent.
    EXPECT_EQ(ops(server.requests).count(QStringLiteral("get")), 1);
}

} // namespace
