/*
 * Admits or refuses each new TCP connection by counting, per peer address, its open connections
 * and its TLS handshakes under way. An admitted descriptor is counted here, then passed to one of
 * the doors in turn; the door's ended signals come back queued and lower the same counts, so these
 * change on the gate's thread alone and need no lock. Connections ready for use return through the
 * callbacks given to each door, which emit them as the gate's own signals.
 */
#include "connection_gate.h"

#include "connection_door.h"

#include <QThread>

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

ConnectionGate::ConnectionGate(const ServerLimits &limits, std::optional<QSslConfiguration> tls,
                               ConnectionThreads &connectionThreads, bool servesPages, QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_secure(tls.has_value())
{
    for (int i = 0; i < doorCount; ++i) {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("entrees-%1").arg(i));
        auto *door = new ConnectionDoor(tls, limits.helloTimeout, connectionThreads, this,
                                        [this](DeviceSocket *socket, QDeadlineTimer helloDeadline) {
                                            emit arrived(socket, helloDeadline);
                                        },
                                        servesPages ? ConnectionDoor::PageArrive([this](QTcpSocket *socket) {
                                            emit pageRequested(socket);
                                        })
                                                    : ConnectionDoor::PageArrive());
        connect(door, &ConnectionDoor::handshakeEnded, this, &ConnectionGate::handshakeEnded);
        connect(door, &ConnectionDoor::connectionEnded, this, &ConnectionGate::connectionEnded);
        // Moved while it has no parent, as Qt requires. The connections above pick direct or
        // queued at each emission, so signals from the door's thread arrive here queued.
        door->moveToThread(thread);
        thread->start();
        m_doors.append({thread, door});
    }
}

ConnectionGate::~ConnectionGate()
{
    // No new connection first, then no signal into a gate being destroyed. Each door is deleted on
    // its own thread, where its sockets and timers live; the blocking call needs that thread's
    // event loop, so quit() comes after.
    close();
    for (const Door &door : m_doors) {
        door.door->disconnect(this);
        QMetaObject::invokeMethod(door.door, [door = door.door] { delete door; }, Qt::BlockingQueuedConnection);
        door.thread->quit();
        door.thread->wait();
        delete door.thread;
    }
}

// An IPv4 peer seen through an IPv6 socket (::ffff:a.b.c.d) gets the same key as a.b.c.d, so both
// forms share one count.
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
    // value() adds no entry for a refused address.
    if (m_connections.value(address) >= m_limits.maxConnectionsPerAddress
        || (m_secure && m_handshakes.value(address) >= m_limits.maxHandshakesPerAddress)) {
        // Refused before any work: no socket object, no handshake.
        ::close(int(descriptor));
        return;
    }
    ++m_connections[address];
    if (m_secure)
        ++m_handshakes[address];
    ConnectionDoor *door = m_doors[m_nextDoor].door;
    m_nextDoor = (m_nextDoor + 1) % m_doors.size();
    QMetaObject::invokeMethod(door, [door, descriptor, address, deadline] { door->take(descriptor, address, deadline); });
}

void ConnectionGate::handshakeEnded(const QString &address)
{
    // The entry goes at zero, so the table does not grow with past addresses.
    if (--m_handshakes[address] <= 0)
        m_handshakes.remove(address);
}

void ConnectionGate::connectionEnded(const QString &address)
{
    if (--m_connections[address] <= 0)
        m_connections.remove(address);
}

} // namespace server::net
