#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace server::net {

class ConnectionThreads;
class DeviceSocket;

// Takes the connections the gate accepted through the TLS handshake and the WebSocket upgrade,
// on a thread of its own: those cost far more than serving a device, and a flood of them
// would otherwise hold up the thread that serves every device's requests. Each socket is
// made on this thread, handshaken and upgraded here, then carried once to a connection
// thread for the rest of its life. Lives on its thread; its signals reach the gate queued.
class ConnectionDoor : public QObject {
    Q_OBJECT

public:
    // Called on `receiver`'s thread with each upgraded socket, on its connection thread now
    // and keeping what it hears until opened; the callee takes it. A socket whose call never
    // comes (`receiver` gone first) is released.
    using Arrive = std::function<void(DeviceSocket *socket, QDeadlineTimer helloDeadline)>;
    // Called on `receiver`'s thread with a connection whose first request is no WebSocket
    // upgrade (a browser opening a mail's link), moved to that thread, its request unread.
    using PageArrive = std::function<void(QTcpSocket *socket)>;

    // `tls`: none for plain WebSockets. `upgradeTimeout`: the WebSocket handshake's, from the
    // moment it may start.
    // `pageArrive`: none when the server serves no pages (every connection is a device's).
    ConnectionDoor(std::optional<QSslConfiguration> tls, std::chrono::milliseconds upgradeTimeout,
                   ConnectionThreads &connectionThreads, QObject *receiver, Arrive arrive, PageArrive pageArrive = {});
    ~ConnectionDoor() override;

    // On its thread: a connection accepted from `address`, to be upgraded by `helloDeadline`.
    void take(qintptr descriptor, const QString &address, QDeadlineTimer helloDeadline);

signals:
    // Once per TLS connection taken, when its handshake is over, made or not.
    void handshakeEnded(const QString &address);
    // Once per connection taken, when it ends or its socket goes, whoever holds it by then.
    void connectionEnded(const QString &address);

private:
    class Handshake;
    void countUntilEnd(QTcpSocket *socket, const QString &address);
    void upgrade(QTcpSocket *socket, QDeadlineTimer helloDeadline);
    // Waits for the head of the first request: a device's upgrade, or a browser's page.
    void sortOut(QTcpSocket *socket, QDeadlineTimer helloDeadline);
    void handUpgrade(QTcpSocket *socket, QDeadlineTimer helloDeadline);
    void handPage(QTcpSocket *socket);
    void takeUpgraded();
    void carry(DeviceSocket *socket, QDeadlineTimer helloDeadline);

    std::optional<QSslConfiguration> m_tls;
    ConnectionThreads &m_connectionThreads;
    QObject *m_receiver;
    Arrive m_arrive;
    PageArrive m_pageArrive;
    QWebSocketServer *m_upgrader;
    // A connection handed to the WebSocket server, until it comes out upgraded.
    struct Arrival {
        QDeadlineTimer helloDeadline;
        QTcpSocket *transport = nullptr;
        // Cuts it at the hello deadline if it is not upgraded by then.
        QTimer *cut = nullptr;
    };
    // By peer "address port".
    QHash<QString, Arrival> m_arrivals;
};

} // namespace server::net
