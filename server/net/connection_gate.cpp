#include "connection_gate.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace server::net {

namespace {

// The peer of a socket not wrapped yet; null when the system cannot tell.
QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    QHostAddress address;
    address.setAddress(reinterpret_cast<const sockaddr *>(&peer));
    return address;
}

} // namespace

// Lives on the handshake thread: makes one QSslSocket per connection there and hands it to
// the main thread once encrypted; drops it when it fails or outlasts its deadline.
class ConnectionGate::Handshakes : public QObject {
public:
    Handshakes(QSslConfiguration tls, ConnectionGate *gate) : m_tls(std::move(tls)), m_gate(gate) {}

    void start(qintptr descriptor, QString address, QDeadlineTimer deadline)
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            delete socket;
            finished(address, nullptr, deadline);
            return;
        }
        socket->setSslConfiguration(m_tls);
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [this, socket, address, deadline] { drop(socket, address, deadline); });
        timer->start(std::max<qint64>(0, deadline.remainingTime()));
        connect(socket, &QSslSocket::encrypted, this, [this, socket, timer, address, deadline] {
            delete timer;
            socket->disconnect(this);
            socket->setParent(nullptr);
            socket->moveToThread(m_gate->thread());
            finished(address, socket, deadline);
        });
        const auto failed = [this, socket, address, deadline] { drop(socket, address, deadline); };
        connect(socket, &QSslSocket::disconnected, this, failed);
        connect(socket, &QAbstractSocket::errorOccurred, this, failed);
        socket->startServerEncryption();
    }

private:
    void drop(QSslSocket *socket, const QString &address, QDeadlineTimer deadline)
    {
        // Once: an error and the disconnection it brings both end up here.
        if (socket->property("dropped").toBool())
            return;
        socket->setProperty("dropped", true);
        qDeleteAll(socket->findChildren<QTimer *>());
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        finished(address, nullptr, deadline);
    }

    // Tells the gate on the main thread; `socket` (moved there) is null when the handshake failed.
    void finished(const QString &address, QSslSocket *socket, QDeadlineTimer deadline)
    {
        QMetaObject::invokeMethod(m_gate, [gate = m_gate, address, socket, deadline] {
            if (--gate->m_handshakes[address] <= 0)
                gate->m_handshakes.remove(address);
            if (!socket) {
                if (--gate->m_connections[address] <= 0)
                    gate->m_connections.remove(address);
                return;
            }
            gate->admitted(socket, address);
            emit gate->arrived(socket, deadline);
        }, Qt::QueuedConnection);
    }

    QSslConfiguration m_tls;
    ConnectionGate *m_gate;
};

ConnectionGate::ConnectionGate(const ServerLimits &limits, std::optional<QSslConfiguration> tls, QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_tls(std::move(tls))
{
    if (m_tls) {
        m_handshaker = new Handshakes(*m_tls, this);
        m_handshaker->moveToThread(&m_handshakeThread);
        connect(&m_handshakeThread, &QThread::finished, m_handshaker, &QObject::deleteLater);
        m_handshakeThread.setObjectName(QStringLiteral("tls-handshakes"));
        m_handshakeThread.start();
    }
}

ConnectionGate::~ConnectionGate()
{
    m_handshakeThread.quit();
    m_handshakeThread.wait();
}

QString ConnectionGate::addressKey(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4).toString() : address.toString();
}

void ConnectionGate::incomingConnection(qintptr descriptor)
{
    const QDeadlineTimer deadline(m_limits.helloTimeout);
    const QString address = addressKey(peerOf(descriptor));
    if (m_connections.value(address) >= m_limits.maxConnectionsPerAddress
        || (m_tls && m_handshakes.value(address) >= m_limits.maxHandshakesPerAddress)) {
        // Refused before any work: no socket object, no handshake.
        ::close(int(descriptor));
        return;
    }
    ++m_connections[address];
    if (m_tls) {
        ++m_handshakes[address];
        QMetaObject::invokeMethod(m_handshaker, [handshaker = m_handshaker, descriptor, address, deadline] {
            handshaker->start(descriptor, address, deadline);
        }, Qt::QueuedConnection);
        return;
    }
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        if (--m_connections[address] <= 0)
            m_connections.remove(address);
        return;
    }
    admitted(socket, address);
    emit arrived(socket, deadline);
}

void ConnectionGate::admitted(QTcpSocket *socket, const QString &address)
{
    // Counted until the connection ends or its socket goes, whoever holds it by then.
    auto counted = std::make_shared<bool>(true);
    const auto release = [this, address, counted] {
        if (!std::exchange(*counted, false))
            return;
        if (--m_connections[address] <= 0)
            m_connections.remove(address);
    };
    connect(socket, &QAbstractSocket::disconnected, this, release);
    connect(socket, &QObject::destroyed, this, release);
}

} // namespace server::net
