#pragma once

#include "server_config.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

class QThread;
class QTcpSocket;

namespace server::net {

class ConnectionDoor;
class ConnectionThreads;
class DeviceSocket;

// Where connections come in, before anything else sees them: bounds the connections of one
// address and the TLS handshakes it has under way, so that a flood of handshakes from one
// address does not hold up the devices already served, and hands the rest to the doors that
// make their TLS and WebSocket handshakes, on threads of their own. Main thread.
class ConnectionGate : public QTcpServer {
    Q_OBJECT
    Q_MOC_INCLUDE("server/net/device_socket.h")
    Q_MOC_INCLUDE(<QTcpSocket>)

public:
    // `tls`: none for plain WebSockets (loopback only). The upgraded sockets go to
    // `connectionThreads`.
    // `servesPages`: a connection whose first request is no WebSocket upgrade goes to
    // pageRequested (a browser opening a mail's link).
    ConnectionGate(const ServerLimits &limits, std::optional<QSslConfiguration> tls, ConnectionThreads &connectionThreads,
                   bool servesPages = false, QObject *parent = nullptr);
    // Drops the connections still on their way in.
    ~ConnectionGate() override;

    // Connections of that address now open, handshakes included.
    int connectionsOf(const QHostAddress &address) const { return m_connections.value(addressKey(address)); }

    // Threads making the handshakes.
    static constexpr int doorCount = 2;

signals:
    // A connection upgraded to a WebSocket, on the main thread; `helloDeadline` counts from its
    // arrival. The receiver takes the socket (already on its connection thread) and opens it.
    void arrived(DeviceSocket *socket, QDeadlineTimer helloDeadline);
    // A browser's connection, on the main thread now, its request unread; the receiver takes it.
    void pageRequested(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    static QString addressKey(const QHostAddress &address);
    void handshakeEnded(const QString &address);
    void connectionEnded(const QString &address);

    const ServerLimits &m_limits;
    const bool m_secure;
    struct Door {
        QThread *thread;
        ConnectionDoor *door;
    };
    QList<Door> m_doors;
    qsizetype m_nextDoor = 0;
    QHash<QString, int> m_connections;
    QHash<QString, int> m_handshakes;
};

} // namespace server::net
