// A device's socket on a connection thread: what the main thread hands over reaches the
// device in the order handed, its deletion comes after its last frames, and a session
// waiting for the device to read is told when it has.
#include "server_test_database.h"

#include "server/net/connection_threads.h"
#include "server/net/device_socket.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

using server::net::ConnectionThreads;
using server::net::DeviceSocket;
using servertest::waitUntil;

namespace {

// One device connected through a TCP listener and a WebSocket upgrade, as the server takes
// them, its socket carried by a connection thread.
class DeviceSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_listener.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] {
            m_transport = m_listener.nextPendingConnection();
            m_upgrader.handleConnection(m_transport);
        });
        QObject::connect(&m_device, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray &message) { m_received.append(message); });
        QObject::connect(&m_device, &QWebSocket::disconnected, [this] { m_disconnected = true; });
        m_device.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_listener.serverPort())));
        ASSERT_TRUE(waitUntil([&] { return m_upgrader.hasPendingConnections(); }));
        m_socket = new DeviceSocket(m_upgrader.nextPendingConnection(), m_transport);
        m_threads.carry(*m_socket);
        ASSERT_TRUE(waitUntil([&] { return m_device.state() == QAbstractSocket::ConnectedState; }));
    }

    QTcpServer m_listener;
    QWebSocketServer m_upgrader{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    QTcpSocket *m_transport = nullptr;
    QWebSocket m_device;
    QList<QByteArray> m_received;
    bool m_disconnected = false;
    ConnectionThreads m_threads{2};
    DeviceSocket *m_socket = nullptr;
};

TEST_F(DeviceSocketTest, FramesHandedInOneBatchArriveInOrderAndTheSocketGoesOnlyAfterThem)
{
    constexpr int frames = 300;
    {
        const server::net::SocketHandoverBatch batch;
        for (int i = 0; i < frames; ++i)
            m_socket->send(QByteArray::number(i));
        m_socket->release();
    }
    ASSERT_TRUE(waitUntil([&] { return m_disconnected; })) << "the socket was never deleted";
    ASSERT_EQ(m_received.size(), frames);
    for (int i = 0; i < frames; ++i)
        EXPECT_EQ(m_received[i], QByteArray::number(i));
}

TEST_F(DeviceSocketTest, ASessionWaitingForTheDeviceToReadIsToldOnceItHas)
{
    bool drained = false;
    QObject::connect(m_socket, &DeviceSocket::drained, [&] { drained = true; });
    const QByteArray frame(256 * 1024, 'x');
    {
        const server::net::SocketHandoverBatch batch;
        for (int i = 0; i < 8; ++i)
            m_socket->send(frame);
        EXPECT_EQ(m_socket->unwrittenBytes(), 8 * frame.size()) << "counted when handed over";
    }
    m_socket->notifyWhenDrained(0);
    ASSERT_TRUE(waitUntil([&] { return drained && m_received.size() == 8; }));
    EXPECT_EQ(m_socket->unwrittenBytes(), 0);
    m_socket->release();
}

// Two devices on one connection thread of their own, whose passes over what is handed can
// be held: before the first, and after it.
class OneThreadTest : public DeviceSocketTest {
protected:
    struct Device {
        QWebSocket peer;
        QList<QByteArray> received;
        DeviceSocket *socket = nullptr;
    };
    // Shared with the thread's waiting call: the thread may reach it only after the test let go.
    struct Hold : std::enable_shared_from_this<Hold> {
        std::mutex mutex;
        std::condition_variable released;
        bool held = true;
        void on(QObject *thread)
        {
            QMetaObject::invokeMethod(thread, [self = shared_from_this()] {
                std::unique_lock lock(self->mutex);
                self->released.wait(lock, [&self] { return !self->held; });
            });
        }
        void release()
        {
            {
                std::lock_guard lock(mutex);
                held = false;
            }
            released.notify_all();
        }
    };

    void SetUp() override
    {
        DeviceSocketTest::SetUp();
        m_outbox->moveToThread(&m_thread);
        m_thread.start();
        for (Device *device : {&m_behind, &m_small}) {
            QObject::connect(&device->peer, &QWebSocket::binaryMessageReceived,
                             [device](const QByteArray &message) { device->received.append(message); });
            device->peer.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_listener.serverPort())));
            ASSERT_TRUE(waitUntil([&] { return m_upgrader.hasPendingConnections(); }));
            device->socket = new DeviceSocket(m_upgrader.nextPendingConnection(), m_transport);
            device->socket->carryTo(&m_thread, *m_outbox);
            ASSERT_TRUE(waitUntil([&] { return device->peer.state() == QAbstractSocket::ConnectedState; }));
        }
    }
    void TearDown() override
    {
        m_behind.socket->release();
        m_small.socket->release();
        m_outbox->deliverNow();
        m_thread.quit();
        m_thread.wait();
        delete m_outbox;
    }

    // Hands over in one batch, lets the thread make exactly one pass, and says whether the
    // small device got its frame meanwhile and how many frames the other had whole by then.
    std::pair<bool, qsizetype> onePass(const std::function<void()> &handOver)
    {
        const auto before = std::make_shared<Hold>();
        const auto after = std::make_shared<Hold>();
        before->on(m_outbox);
        {
            const server::net::SocketHandoverBatch batch;
            handOver();
        }
        after->on(m_outbox);
        before->release();
        const bool smallArrived = waitUntil([&] { return !m_small.received.isEmpty(); });
        const qsizetype largeArrived = m_behind.received.size();
        after->release();
        return {smallArrived, largeArrived};
    }

    QThread m_thread;
    server::net::SocketOutbox *m_outbox = new server::net::SocketOutbox;
    Device m_behind;
    Device m_small;
};

// A device behind gets its large frames a share at a time: a small frame handed after many
// large ones for another device on the same connection thread goes in the first pass.
TEST_F(OneThreadTest, ASmallFrameIsNotHeldBehindTheLargeFramesOfAnotherDevice)
{
    constexpr int largeFrames = 8;
    const auto [smallArrived, largeArrived] = onePass([&] {
        for (int i = 0; i < largeFrames; ++i)
            m_behind.socket->send(QByteArray(1024 * 1024, char('a' + i)));
        m_small.socket->send("small");
    });
    EXPECT_TRUE(smallArrived) << "the small frame waited behind the large ones";
    EXPECT_LE(largeArrived, 1) << "more large frames than a pass's share went first";

    ASSERT_TRUE(waitUntil([&] { return m_behind.received.size() == largeFrames; }));
    for (int i = 0; i < largeFrames; ++i)
        EXPECT_EQ(m_behind.received[i].front(), char('a' + i)) << "out of order";
    EXPECT_GE(m_outbox->deferred(), largeFrames - 1);
}

// One large frame is itself written a part at a time: a pass never writes more than its share,
// the device gets the message whole and what follows it after it.
TEST_F(OneThreadTest, ALargeFrameIsWrittenInPartsAndArrivesWholeBeforeWhatFollowsIt)
{
    QByteArray large(4 * 1024 * 1024 + 1234, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i % 251);
    const auto [smallArrived, largeArrived] = onePass([&] {
        m_behind.socket->send(large);
        m_behind.socket->send("after");
        m_small.socket->send("small");
    });
    EXPECT_TRUE(smallArrived) << "the small frame waited behind the large one";
    EXPECT_EQ(largeArrived, 0) << "the large frame went whole in the first pass";
    EXPECT_LE(m_outbox->largestPass(), server::net::SocketOutbox::passLargeBytes);

    ASSERT_TRUE(waitUntil([&] { return m_behind.received.size() == 2; }));
    EXPECT_TRUE(m_behind.received[0] == large) << "the parts did not make the message";
    EXPECT_EQ(m_behind.received[1], "after");
    EXPECT_GE(m_outbox->deferred(), large.size() / server::net::SocketOutbox::passLargeBytes);
}

// A frame handed in parts (a push: its head, then documents other listeners share) reaches
// the device as the one message the parts make, between what was handed before and after,
// whatever the parts' sizes.
TEST_F(OneThreadTest, AFrameHandedInPartsArrivesAsOneMessageInItsPlace)
{
    const auto pattern = [](qsizetype size, int seed) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i + seed) % 253);
        return bytes;
    };
    const QByteArray shared = pattern(1024 * 1024, 7);
    const std::vector<QByteArrayList> cases{
        {"head", shared},
        {"head", {}, pattern(100 * 1024, 1), pattern(70001, 2), "x", {}},
        {pattern(64 * 1024 - 4, 3), "tail"}, // just the size written in parts
        {"a", "small", "frame"},             // below it: one frame
    };
    for (const QByteArrayList &parts : cases) {
        m_behind.received.clear();
        m_small.received.clear();
        {
            const server::net::SocketHandoverBatch batch;
            m_behind.socket->send("before");
            m_behind.socket->send(parts);
            m_small.socket->send(parts);
            m_behind.socket->send("after");
        }
        ASSERT_TRUE(waitUntil([&] { return m_behind.received.size() == 3 && m_small.received.size() == 1; }));
        EXPECT_EQ(m_behind.received[0], "before");
        EXPECT_TRUE(m_behind.received[1] == parts.join()) << "parts of " << parts.size();
        EXPECT_EQ(m_behind.received[2], "after");
        EXPECT_TRUE(m_small.received.front() == parts.join());
        ASSERT_TRUE(waitUntil([&] { return m_behind.socket->unwrittenBytes() == 0; }));
    }
    EXPECT_LE(m_outbox->largestPass(), server::net::SocketOutbox::passLargeBytes);
}

// What the device said before the session opened its socket, as the session hears it.
class KeptNewsTest : public DeviceSocketTest {
protected:
    void SetUp() override
    {
        DeviceSocketTest::SetUp();
        QObject::connect(m_socket, &DeviceSocket::binaryReceived, &m_hearer, [this](const QByteArray &message) { m_heard.append(message); });
        QObject::connect(m_socket, &DeviceSocket::textReceived, &m_hearer, [this] { m_heard.append("text"); });
        QObject::connect(m_socket, &DeviceSocket::disconnected, &m_hearer, [this] { m_heard.append("end"); });
    }
    void TearDown() override { m_socket->release(); }
    // Until the device knows the connection ended (the socket has heard all it sent).
    bool deviceDisconnected()
    {
        return waitUntil([&] { return m_device.state() == QAbstractSocket::UnconnectedState; }, 60000);
    }

    QObject m_hearer; // main thread: the signals come queued, as to a session
    QList<QByteArray> m_heard;
};

TEST_F(KeptNewsTest, ComesOnceOpenedInTheOrderSentWithTheEndLast)
{
    m_device.sendBinaryMessage("1");
    m_device.sendTextMessage(QStringLiteral("t"));
    m_device.sendBinaryMessage("2");
    m_device.close();
    ASSERT_TRUE(deviceDisconnected());
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(m_heard.isEmpty()) << "heard before it was opened";
    m_socket->open();
    ASSERT_TRUE(waitUntil([&] { return m_heard.size() == 4; }));
    EXPECT_EQ(m_heard, (QList<QByteArray>{"1", "text", "2", "end"}));
}

TEST_F(KeptNewsTest, BeyondItsBoundTheDeviceIsCutAndOnlyItsEndIsTold)
{
    const QByteArray message(8 * 1024 * 1024, 'x');
    for (qint64 sent = 0; sent <= DeviceSocket::maxKeptBytes; sent += message.size())
        m_device.sendBinaryMessage(message);
    ASSERT_TRUE(deviceDisconnected()) << "the device was not cut";
    m_socket->open();
    ASSERT_TRUE(waitUntil([&] { return !m_heard.isEmpty(); }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(m_heard, QList<QByteArray>{"end"});
}

TEST_F(KeptNewsTest, WhatComesWhileReadingIsHeldIsToldAfterThePauseInOrder)
{
    m_socket->open();
    m_socket->holdReading(std::chrono::milliseconds(300));
    m_device.sendBinaryMessage("1");
    m_device.sendTextMessage(QStringLiteral("t"));
    m_device.sendBinaryMessage("2");
    ASSERT_TRUE(waitUntil([&] { return m_heard.size() == 3; }));
    EXPECT_EQ(m_heard, (QList<QByteArray>{"1", "text", "2"}));
    // Read at once again after the pause.
    m_device.sendBinaryMessage("3");
    ASSERT_TRUE(waitUntil([&] { return m_heard.size() == 4; }));
    EXPECT_EQ(m_heard.last(), "3");
}

TEST_F(KeptNewsTest, BeyondTheHeldBoundTheDeviceIsCutAndItsEndIsToldAtOnce)
{
    m_socket->open();
    // Longer than the test: only the cut tells anything.
    m_socket->holdReading(std::chrono::hours(1));
    for (std::size_t i = 0; i <= DeviceSocket::maxHeldMessages; ++i)
        m_device.sendBinaryMessage(QByteArray::number(qulonglong(i)));
    ASSERT_TRUE(deviceDisconnected()) << "the device was not cut";
    ASSERT_TRUE(waitUntil([&] { return !m_heard.isEmpty(); })) << "its end was held too";
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(m_heard, QList<QByteArray>{"end"});
}

} // namespace
