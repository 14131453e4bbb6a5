#pragma once

#include "server_config.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

class QSslSocket;
class QTcpSocket;

namespace server::net {

// Where connections come in, before the WebSocket server sees them: bounds the connections
// of one address and the TLS handshakes it has under way, so that a flood of handshakes from
// one address does not hold up the devices already served. Main thread.
class ConnectionGate : public QTcpServer {
    Q_OBJECT

public:
    // `tls`: none for plain WebSockets (loopback only).
    ConnectionGate(const ServerLimits &limits, std::optional<QSslConfiguration> tls, QObject *parent = nullptr);
    ~ConnectionGate() override;

    // Connections of that address now open, handshakes included.
    int connectionsOf(const QHostAddress &address) const { return m_connections.value(addressKey(address)); }

signals:
    // A connection ready for the WebSocket upgrade (encrypted when TLS), on the main thread;
    // `helloDeadline` counts from its arrival. The receiver takes the socket.
    void arrived(QTcpSocket *socket, QDeadlineTimer helloDeadline);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    class Handshake;
    static QString addressKey(const QHostAddress &address);
    // `socket` is null when the handshake failed.
    void handshakeEnded(const QString &address, QSslSocket *socket, QDeadlineTimer deadline);
    void admitted(QTcpSocket *socket, const QString &address);

    const ServerLimits &m_limits;
    std::optional<QSslConfiguration> m_tls;
    QHash<QString, int> m_connections;
    QHash<QString, int> m_handshakes;
};

} // namespace server::net
