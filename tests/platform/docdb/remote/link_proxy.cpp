/*
 * Relays bytes between a device and the server while decoding a copy of the traffic, so that
 * chosen answers can be dropped. Requests are forwarded as they come and their ids noted; answers
 * are held until a frame is whole, then passed on or lost by id. The relay and its sockets live on
 * a separate thread. Each LinkProxy method that touches them posts a blocking call to that thread,
 * so the relay's state needs no lock and a change is in force when the call returns.
 */
#include "link_proxy.h"

#include <QCborMap>
#include <QCborValue>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>
#include <optional>

namespace {

// One WebSocket frame read whole from the front of a buffer.
struct Frame {
    // Header, mask key and payload together: the number of bytes to remove from the buffer.
    qsizetype size = 0;
    int opcode = 0;
    QByteArray payload; // unmasked
};

// Gives nothing until the whole frame has arrived, so callers keep the buffer and try again with
// more bytes. A masked payload of 5 bytes takes 2 + 4 + 5 = 11 bytes; one of 300 takes 2 + 2 + 4 +
// 300 = 308.
std::optional<Frame> frontFrame(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const bool masked = data[1] & 0x80;
    quint64 length = data[1] & 0x7f;
    qsizetype at = 2;
    // Lengths up to 125 sit in the second byte itself; 126 announces a 16-bit length after it and
    // 127 a 64-bit one, both big-endian.
    if (length == 126) {
        if (bytes.size() < 4)
            return std::nullopt;
        length = qFromBigEndian<quint16>(data + 2);
        at = 4;
    } else if (length == 127) {
        if (bytes.size() < 10)
            return std::nullopt;
        length = qFromBigEndian<quint64>(data + 2);
        at = 10;
    }
    // Kept because `at` moves on to the payload, while unmasking still needs the key's four bytes.
    const qsizetype maskAt = at;
    if (masked)
        at += 4;
    if (quint64(bytes.size()) < quint64(at) + length)
        return std::nullopt;
    Frame frame;
    frame.size = at + qsizetype(length);
    frame.opcode = data[0] & 0x0f;
    frame.payload = bytes.mid(at, qsizetype(length));
    if (masked) {
        for (qsizetype i = 0; i < frame.payload.size(); ++i)
            frame.payload[i] = char(frame.payload[i] ^ bytes[maskAt + (i % 4)]);
    }
    return frame;
}

// The HTTP upgrade goes first in each direction; frames follow.
qsizetype handshakeEnd(const QByteArray &bytes)
{
    // The headers end at the first blank line, whose four bytes count as part of the handshake; -1
    // means it has not fully arrived.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    return end < 0 ? -1 : end + 4;
}

constexpr int binaryFrame = 2;

} // namespace

// Once moved to the proxy's thread, it must be called there alone: its sockets belong to that
// thread and its fields are unguarded.
class LinkRelay : public QObject {
public:
    explicit LinkRelay(quint16 targetPort) : m_targetPort(targetPort)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LinkRelay::accept);
    }

    // With port 0 the system picks one. The port in use is returned, so that restore() can ask for
    // the same one later.
    quint16 listen(quint16 port)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        return m_server.serverPort();
    }

    void cut()
    {
        m_server.close();
        dropConnections();
    }

    void setStalled(bool stalled)
    {
        m_stalled = stalled;
        // Bytes that came in during the stall were thrown away, so the streams have gaps and the
        // devices must connect afresh.
        if (!stalled)
            dropConnections();
    }

    void setLoss(double share, const QStringList &ops)
    {
        m_loss = share;
        m_lostOps = ops;
    }
    // One operation can be pending at a time; a second call before a match replaces the first.
    void loseNext(const QString &op, LinkProxy::AfterLoss after)
    {
        m_nextLostOp = op;
        m_nextLostAfter = after;
    }
    int lostAnswers() const { return m_lost; }
    int requests(const QString &op) const { return m_requests.value(op); }

private:
    // What one forwarded connection knows: the requests whose answers may be lost.
    struct Connection {
        QByteArray fromDevice;
        QByteArray fromServer;
        bool deviceHandshakeDone = false;
        bool serverHandshakeDone = false;
        // Ids of requests whose answers take part in the random loss. Kept per connection, like
        // the ids themselves.
        QSet<qint64> watched;
        // The answer chosen by loseNext(), lost for certain.
        std::optional<qint64> doomed;
        bool silent = false;
    };

    void dropConnections()
    {
        // Finds both ends of each connection, as accept() makes them children of the relay. All
        // are aborted before any is deleted, so the disconnect handlers still meet live sockets.
        const auto sockets = findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            socket->abort();
        qDeleteAll(sockets);
    }

    void accept()
    {
        while (QTcpSocket *device = m_server.nextPendingConnection()) {
            device->setParent(this);
            auto *server = new QTcpSocket(this);
            server->connectToHost(QHostAddress::LocalHost, m_targetPort);
            // Shared by the two read handlers below, which keep it alive as long as either is
            // connected.
            auto state = std::make_shared<Connection>();
            // Each handler reaches the opposite socket through a pointer that turns null if that
            // socket is deleted first.
            QPointer<QTcpSocket> toServer(server);
            QPointer<QTcpSocket> toDevice(device);
            connect(device, &QTcpSocket::readyRead, this, [this, state, device, toServer] {
                // Read even while stalled: the bytes are taken off the socket and dropped, not
                // saved for later.
                const QByteArray bytes = device->readAll();
                if (m_stalled || !toServer)
                    return;
                // The request goes out whatever is decided about its answer, so the server still
                // does the work that the device hears nothing of.
                toServer->write(bytes);
                watchRequests(*state, bytes);
            });
            connect(server, &QTcpSocket::readyRead, this, [this, state, server, toDevice] {
                const QByteArray bytes = server->readAll();
                if (m_stalled || !toDevice)
                    return;
                passAnswers(*state, bytes, server, toDevice);
            });
            connect(device, &QTcpSocket::disconnected, this, [toServer] {
                if (toServer)
                    toServer->disconnectFromHost();
            });
            connect(server, &QTcpSocket::disconnected, this, [toDevice] {
                if (toDevice)
                    toDevice->disconnectFromHost();
            });
        }
    }

    void watchRequests(Connection &state, const QByteArray &bytes)
    {
        // TCP may split a frame anywhere, so bytes gather here until one is complete.
        state.fromDevice += bytes;
        if (!state.deviceHandshakeDone) {
            const qsizetype end = handshakeEnd(state.fromDevice);
            if (end < 0)
                return;
            // Bytes behind the handshake stay, as they may already begin the first frame.
            state.fromDevice.remove(0, end);
            state.deviceHandshakeDone = true;
        }
        while (const auto frame = frontFrame(state.fromDevice)) {
            state.fromDevice.remove(0, frame->size);
            if (frame->opcode != binaryFrame)
                continue;
            const QCborMap request = QCborValue::fromCbor(frame->payload).toMap();
            const QString op = request.value(QStringLiteral("op")).toString();
            ++m_requests[op];
            if (!m_nextLostOp.isEmpty() && op == m_nextLostOp) {
                // Cleared at the first match, so later requests with the same operation go through
                // untouched.
                m_nextLostOp.clear();
                state.doomed = request.value(QStringLiteral("id")).toInteger();
            } else if (m_loss > 0 && m_lostOps.contains(op)) {
                state.watched.insert(request.value(QStringLiteral("id")).toInteger());
            }
        }
    }

    // Passes the server's frames on whole, losing some of the watched answers.
    void passAnswers(Connection &state, const QByteArray &bytes, QTcpSocket *server, QPointer<QTcpSocket> device)
    {
        // Later answers on this connection are dropped too, while the device's requests are still
        // forwarded and counted.
        if (state.silent)
            return;
        state.fromServer += bytes;
        QByteArray passed;
        if (!state.serverHandshakeDone) {
            const qsizetype end = handshakeEnd(state.fromServer);
            if (end < 0)
                return;
            passed = state.fromServer.left(end);
            state.fromServer.remove(0, end);
            state.serverHandshakeDone = true;
        }
        while (const auto frame = frontFrame(state.fromServer)) {
            if (frame->opcode == binaryFrame) {
                const QCborMap answer = QCborValue::fromCbor(frame->payload).toMap();
                const QCborValue id = answer.value(QStringLiteral("id"));
                // Frames without an integer id answer no request and are passed on.
                const bool doomed = id.isInteger() && state.doomed == id.toInteger();
                // remove() is true once per watched id, so each such answer gets a single draw:
                // with a share of 0.25 it is lost when the draw falls below 0.25. A doomed answer
                // skips the draw.
                if (doomed
                    || (id.isInteger() && state.watched.remove(id.toInteger())
                        && QRandomGenerator::global()->generateDouble() < m_loss)) {
                    ++m_lost;
                    // Whole frames that came before the lost one still reach the device.
                    device->write(passed);
                    const bool cut = doomed ? m_nextLostAfter == LinkProxy::AfterLoss::Cut
                                            : QRandomGenerator::global()->bounded(2) == 0;
                    if (cut) {
                        // abort() discards unsent bytes, so the frames just written are flushed
                        // first.
                        device->flush();
                        device->abort();
                        server->abort();
                        return;
                    }
                    // Silent from here on: the device has to give up waiting.
                    state.silent = true;
                    state.fromServer.clear();
                    return;
                }
            }
            // An incomplete frame stays in the buffer until the rest of it arrives.
            passed += state.fromServer.left(frame->size);
            state.fromServer.remove(0, frame->size);
        }
        device->write(passed);
    }

    quint16 m_targetPort;
    bool m_stalled = false;
    double m_loss = 0;
    QStringList m_lostOps;
    int m_lost = 0;
    QString m_nextLostOp;
    LinkProxy::AfterLoss m_nextLostAfter = LinkProxy::AfterLoss::Cut;
    QHash<QString, int> m_requests;
    // Being a child of the relay, it moves along with it to the other thread.
    QTcpServer m_server{this};
};

// The relay has no parent, since an object with one cannot change threads. Waiting for listen()
// means that url() has its port as soon as the constructor returns.
LinkProxy::LinkProxy(quint16 targetPort)
{
    m_relay = new LinkRelay(targetPort);
    m_relay->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_relay, [this] { m_port = m_relay->listen(0); }, Qt::BlockingQueuedConnection);
}

LinkProxy::~LinkProxy()
{
    cut();
    // Deleted on the thread its sockets belong to, and before quit() ends the event loop that runs
    // this call.
    QMetaObject::invokeMethod(m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QUrl LinkProxy::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

void LinkProxy::cut()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->cut(); }, Qt::BlockingQueuedConnection);
}

void LinkProxy::restore()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->listen(m_port); }, Qt::BlockingQueuedConnection);
}

void LinkProxy::stall()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->setStalled(true); }, Qt::BlockingQueuedConnection);
}

void LinkProxy::resume()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->setStalled(false); }, Qt::BlockingQueuedConnection);
}

void LinkProxy::loseAnswers(double share, const QStringList &ops)
{
    QMetaObject::invokeMethod(m_relay, [this, share, ops] { m_relay->setLoss(share, ops); }, Qt::BlockingQueuedConnection);
}

void LinkProxy::loseNextAnswer(const QString &op, AfterLoss after)
{
    QMetaObject::invokeMethod(m_relay, [this, op, after] { m_relay->loseNext(op, after); }, Qt::BlockingQueuedConnection);
}

int LinkProxy::lostAnswers()
{
    int lost = 0;
    // The call blocks until the lambda is done, which makes writing to a local by reference sound.
    QMetaObject::invokeMethod(m_relay, [this, &lost] { lost = m_relay->lostAnswers(); }, Qt::BlockingQueuedConnection);
    return lost;
}

int LinkProxy::requests(const QString &op)
{
    int sent = 0;
    QMetaObject::invokeMethod(m_relay, [this, &sent, op] { sent = m_relay->requests(op); }, Qt::BlockingQueuedConnection);
    return sent;
}
