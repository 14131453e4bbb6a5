#include "connection_door.h"

#include "client_session.h"
#include "connection_threads.h"
#include "device_socket.h"

#include "server/mail/account_pages.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <memory>
#include <utility>

#include <unistd.h>

namespace server::net {

namespace {

QString peerKey(const QAbstractSocket &socket)
{
    return socket.peerAddress().toString() + QLatin1Char(' ') + QString::number(socket.peerPort());
}

QString peerKey(const QWebSocket &socket)
{
    return socket.peerAddress().toString() + QLatin1Char(' ') + QString::number(socket.peerPort());
}

// An upgraded socket on its way to whoever opens it; released if it never gets there.
struct UnopenedSocket {
    explicit UnopenedSocket(DeviceSocket *carried) : socket(carried) {}
    UnopenedSocket(const UnopenedSocket &) = delete;
    UnopenedSocket &operator=(const UnopenedSocket &) = delete;
    ~UnopenedSocket()
    {
        if (socket)
            socket->release();
    }
    DeviceSocket *socket;
};

bool isWebSocketUpgrade(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "upgrade")
            return line.mid(colon + 1).toLower().contains("websocket");
    }
    return false;
}

} // namespace

// Makes the TLS handshake of one connection and hands the socket over once encrypted; drops
// it when it fails or outlasts its deadline.
class ConnectionDoor::Handshake : public QObject {
public:
    Handshake(QSslSocket *socket, QString address, QDeadlineTimer deadline, ConnectionDoor *door)
        : QObject(door), m_socket(socket), m_address(std::move(address)), m_deadline(deadline), m_door(door)
    {
        m_socket->setParent(this);
        connect(&m_timer, &QTimer::timeout, this, &Handshake::drop);
        m_timer.setSingleShot(true);
        m_timer.start(std::max<qint64>(0, deadline.remainingTime()));
        connect(m_socket, &QSslSocket::encrypted, this, &Handshake::encrypted);
        connect(m_socket, &QSslSocket::disconnected, this, &Handshake::drop);
        connect(m_socket, &QAbstractSocket::errorOccurred, this, &Handshake::drop);
    }

private:
    void encrypted()
    {
        m_timer.stop();
        m_socket->disconnect(this);
        // Handed over once the socket's own handshake code has returned.
        QMetaObject::invokeMethod(this, [this] {
            QSslSocket *socket = std::exchange(m_socket, nullptr);
            socket->setParent(m_door);
            emit m_door->handshakeEnded(m_address);
            m_door->upgrade(socket, m_deadline);
            deleteLater();
        }, Qt::QueuedConnection);
    }

    void drop()
    {
        // Once: an error and the disconnection it brings both end up here.
        if (!m_socket)
            return;
        m_timer.stop();
        QSslSocket *socket = std::exchange(m_socket, nullptr);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        emit m_door->handshakeEnded(m_address);
        deleteLater();
    }

    QSslSocket *m_socket;
    const QString m_address;
    const QDeadlineTimer m_deadline;
    ConnectionDoor *m_door;
    QTimer m_timer;
};

ConnectionDoor::ConnectionDoor(std::optional<QSslConfiguration> tls, std::chrono::milliseconds upgradeTimeout,
                               ConnectionThreads &connectionThreads, QObject *receiver, Arrive arrive, PageArrive pageArrive)
    : m_tls(std::move(tls)), m_connectionThreads(connectionThreads), m_receiver(receiver), m_arrive(std::move(arrive)),
      m_pageArrive(std::move(pageArrive)),
      m_upgrader(new QWebSocketServer(QStringLiteral("orvanel_server"), QWebSocketServer::NonSecureMode, this))
{
    m_upgrader->setHandshakeTimeout(upgradeTimeout);
    connect(m_upgrader, &QWebSocketServer::newConnection, this, &ConnectionDoor::takeUpgraded);
}

ConnectionDoor::~ConnectionDoor()
{
    // Now, while what their ends call on is still whole.
    delete m_upgrader;
    const QObjectList left = children();
    qDeleteAll(left);
}

void ConnectionDoor::take(qintptr descriptor, const QString &address, QDeadlineTimer helloDeadline)
{
    QTcpSocket *socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        if (m_tls)
            emit handshakeEnded(address);
        emit connectionEnded(address);
        return;
    }
    countUntilEnd(socket, address);
    if (!m_tls) {
        upgrade(socket, helloDeadline);
        return;
    }
    auto *secure = static_cast<QSslSocket *>(socket);
    secure->setSslConfiguration(*m_tls);
    new Handshake(secure, address, helloDeadline, this);
    secure->startServerEncryption();
}

void ConnectionDoor::countUntilEnd(QTcpSocket *socket, const QString &address)
{
    // Wherever the socket is by then, this runs here.
    auto counted = std::make_shared<bool>(true);
    const auto ended = [this, address, counted] {
        if (std::exchange(*counted, false))
            emit connectionEnded(address);
    };
    connect(socket, &QAbstractSocket::disconnected, this, ended);
    connect(socket, &QObject::destroyed, this, ended);
}

void ConnectionDoor::upgrade(QTcpSocket *socket, QDeadlineTimer helloDeadline)
{
    if (m_pageArrive)
        sortOut(socket, helloDeadline);
    else
        handUpgrade(socket, helloDeadline);
}

void ConnectionDoor::sortOut(QTcpSocket *socket, QDeadlineTimer helloDeadline)
{
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timer->start(std::max<qint64>(0, helloDeadline.remainingTime()));
    connect(socket, &QAbstractSocket::disconnected, timer, [socket] { socket->deleteLater(); });
    auto watch = std::make_shared<QMetaObject::Connection>();
    const auto look = [this, socket, helloDeadline, timer, watch] {
        // Peeked, not read: whoever takes the socket reads the request whole.
        const QByteArray head = socket->peek(mail::maxPageHeadBytes + 4);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0 && head.size() <= mail::maxPageHeadBytes)
            return;
        QObject::disconnect(*watch);
        delete timer;
        if (isWebSocketUpgrade(head.left(end)))
            handUpgrade(socket, helloDeadline);
        else
            // Moved to another thread once its readyRead is over: the TLS layer still works on
            // the socket after this slot returns, and the page may close it meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, socket = QPointer<QTcpSocket>(socket)] {
                    if (socket)
                        handPage(socket);
                },
                Qt::QueuedConnection);
    };
    *watch = connect(socket, &QIODevice::readyRead, this, look);
    // What came with the end of the TLS handshake was read before: no readyRead comes for it.
    if (socket->bytesAvailable() > 0)
        look();
}

void ConnectionDoor::handPage(QTcpSocket *socket)
{
    socket->setParent(nullptr);
    socket->moveToThread(m_receiver->thread());
    QMetaObject::invokeMethod(m_receiver, [arrive = m_pageArrive, socket] { arrive(socket); }, Qt::QueuedConnection);
}

void ConnectionDoor::handUpgrade(QTcpSocket *socket, QDeadlineTimer helloDeadline)
{
    const QString key = peerKey(*socket);
    // The WebSocket library's handshake timeout leaves a connection that sends nothing, or half
    // a request, open for good: the deadline is kept here.
    auto *cut = new QTimer(this);
    cut->setSingleShot(true);
    connect(cut, &QTimer::timeout, this, [this, key, socket] {
        if (m_arrivals.value(key).transport != socket)
            return;
        qWarning("Connexion coupee: l'appareil %s n'a pas ouvert sa connexion a temps",
                 qPrintable(socket->peerAddress().toString()));
        socket->abort();
        socket->deleteLater();
    });
    if (!helloDeadline.isForever())
        cut->start(std::max<qint64>(0, helloDeadline.remainingTime()));
    m_arrivals.insert(key, {helloDeadline, socket, cut});
    // Dropped before the upgrade (its handshake failed, or its deadline passed).
    connect(socket, &QObject::destroyed, this, [this, key, socket] {
        if (m_arrivals.value(key).transport == socket)
            delete m_arrivals.take(key).cut;
    });
    m_upgrader->handleConnection(socket);
    // What came with the end of the TLS handshake was read before the socket was handed over:
    // no readyRead will come for it.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

void ConnectionDoor::takeUpgraded()
{
    while (QWebSocket *socket = m_upgrader->nextPendingConnection()) {
        const Arrival arrival = m_arrivals.take(peerKey(*socket));
        delete arrival.cut;
        if (!arrival.transport) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The WebSocket server still watches the connection it upgraded and would delete it
        // when it ends, from this thread, while the connection thread holds and deletes it.
        QObject::disconnect(arrival.transport, nullptr, m_upgrader, nullptr);
        socket->setMaxAllowedIncomingFrameSize(ClientSession::maxMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(ClientSession::maxMessageBytes);
        auto *device = new DeviceSocket(socket, arrival.transport);
        // Held here (what it hears kept) until carried, once the WebSocket server is done with it.
        device->setParent(this);
        QMetaObject::invokeMethod(this, [this, device, deadline = arrival.helloDeadline] { carry(device, deadline); },
                                  Qt::QueuedConnection);
    }
}

void ConnectionDoor::carry(DeviceSocket *socket, QDeadlineTimer helloDeadline)
{
    socket->setParent(nullptr);
    m_connectionThreads.carry(*socket);
    auto unopened = std::make_shared<UnopenedSocket>(socket);
    QMetaObject::invokeMethod(m_receiver, [arrive = m_arrive, unopened, helloDeadline] {
        arrive(std::exchange(unopened->socket, nullptr), helloDeadline);
    }, Qt::QueuedConnection);
}

} // namespace server::net
