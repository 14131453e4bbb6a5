#include "connection_gate.h"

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

// Makes the TLS handshake of one connection and hands the socket to the gate once encrypted;
// drops it when it fails or outlasts its deadline. Main thread, like the socket's whole life:
// a socket handed over from another thread was still being worked on by its TLS code there.
class ConnectionGate::Handshake : public QObject {
public:
    Handshake(QSslSocket *socket, QString address, QDeadlineTimer deadline, ConnectionGate *gate)
        : QObject(gate), m_socket(socket), m_address(std::move(address)), m_deadline(deadline), m_gate(gate)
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
            socket->setParent(nullptr);
            m_gate->handshakeEnded(m_address, socket, m_deadline);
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
        m_gate->handshakeEnded(m_address, nullptr, m_deadline);
        deleteLater();
    }

    QSslSocket *m_socket;
    const QString m_address;
    const QDeadlineTimer m_deadline;
    ConnectionGate *m_gate;
    QTimer m_timer;
};

void ConnectionGate::handshakeEnded(const QString &address, QSslSocket *socket, QDeadlineTimer deadline)
{
    if (--m_handshakes[address] <= 0)
        m_handshakes.remove(address);
    if (!socket) {
        if (--m_connections[address] <= 0)
            m_connections.remove(address);
        return;
    }
    admitted(socket, address);
    emit arrived(socket, deadline);
}

ConnectionGate::ConnectionGate(const ServerLimits &limits, std::optional<QSslConfiguration> tls, QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_tls(std::move(tls))
{
}

ConnectionGate::~ConnectionGate() = default;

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
        auto *socket = new QSslSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            delete socket;
            handshakeEnded(address, nullptr, deadline);
            return;
        }
        socket->setSslConfiguration(*m_tls);
        new Handshake(socket, address, deadline, this);
        socket->startServerEncryption();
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
