/*
 * Relays TCP bytes both ways between devices and a local server, holding each chunk until it is
 * due. Each accepted device socket is paired with a new socket to the server, and two pipes carry
 * the bytes, one per direction. The relay, its sockets and its timers work on a thread of their
 * own. The delay and the byte count cross threads as atomics, and the port is handed over by a
 * blocking call in the constructor. Teardown runs the other way: the relay is deleted on its
 * thread, then the thread is stopped.
 */
#include "remote_delay_proxy.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <deque>

namespace benchsupport {

namespace {

// One direction of one connection: what `from` sends reaches `to` after the delay, in order.
class DelayedPipe : public QObject {
public:
    DelayedPipe(QTcpSocket *from, QTcpSocket *to, const std::atomic<int> &delayMs, std::atomic<qint64> *counted,
                QObject *parent)
        : QObject(parent), m_from(from), m_to(to), m_delayMs(delayMs), m_counted(counted)
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        // Qt's default coarse timers may be off by about 5%, which would blur the delay being
        // simulated.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &DelayedPipe::deliverDue);
        connect(from, &QTcpSocket::readyRead, this, &DelayedPipe::take);
        connect(from, &QTcpSocket::disconnected, this, [this] {
            // Bytes can still sit in the read buffer at this point. They are queued before the
            // source is marked closed, or the other side could be closed without them.
            if (m_from->isReadable())
                take();
            m_sourceClosed = true;
            closeWhenDrained();
        });
    }

private:
    struct Held {
        qint64 dueNs;
        QByteArray bytes;
    };

    void take()
    {
        const QByteArray bytes = m_from->readAll();
        if (bytes.isEmpty())
            return;
        // Counted on arrival, so the total includes bytes still held.
        if (m_counted)
            m_counted->fetch_add(bytes.size());
        const int delay = m_delayMs.load();
        // With no delay the queue is skipped, but only when it is empty: a direct write would
        // otherwise overtake held bytes.
        if (delay == 0 && m_held.empty()) {
            m_to->write(bytes);
            return;
        }
        // A shorter delay set meanwhile never lets bytes overtake those already held.
        qint64 due = m_clock.nsecsElapsed() + qint64(delay) * 1000000;
        // For example, with a chunk due at 100 ms and the delay cut to 10 ms at 50 ms, the new
        // chunk computes 60 and is raised to 100.
        if (!m_held.empty())
            due = std::max(due, m_held.back().dueNs);
        m_held.push_back({due, bytes});
        // A running timer is already set for the front, which stays the earliest because due times
        // never decrease.
        if (!m_timer.isActive())
            schedule();
    }

    void deliverDue()
    {
        const qint64 now = m_clock.nsecsElapsed();
        while (!m_held.empty() && m_held.front().dueNs <= now) {
            m_to->write(m_held.front().bytes);
            m_held.pop_front();
        }
        if (!m_held.empty())
            schedule();
        closeWhenDrained();
    }

    void schedule()
    {
        const qint64 waitNs = m_held.front().dueNs - m_clock.nsecsElapsed();
        // Rounded up to whole milliseconds: 1,200,000 ns gives 2 ms, where truncation would wake
        // at 1 ms with nothing due. A time already past gives 0.
        m_timer.start(int(std::max<qint64>(0, (waitNs + 999999) / 1000000)));
    }

    void closeWhenDrained()
    {
        // Reached from both the disconnect handler and the last delivery, whichever comes later.
        // disconnectFromHost still sends what is waiting in the write buffer.
        if (m_sourceClosed && m_held.empty())
            m_to->disconnectFromHost();
    }

    QTcpSocket *m_from;
    QTcpSocket *m_to;
    const std::atomic<int> &m_delayMs;
    // Null for the device-to-server direction, which is not counted.
    std::atomic<qint64> *m_counted;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Held> m_held;
    bool m_sourceClosed = false;
};

// A device's connection and the relay's own connection to the server; gone once both closed.
class RelayedConnection : public QObject {
public:
    RelayedConnection(QTcpSocket *device, quint16 serverPort, const std::atomic<int> &delayMs,
                      std::atomic<qint64> &toDevice, QObject *parent)
        : QObject(parent), m_device(device), m_server(new QTcpSocket(this))
    {
        // Taken over from the listener, so that the socket is destroyed with this connection.
        device->setParent(this);
        for (QTcpSocket *socket : {m_device, m_server}) {
            connect(socket, &QTcpSocket::disconnected, this, &RelayedConnection::closeWhenBothClosed);
            // A closed peer is handled by the pipes (held bytes go first); any other failure
            // ends both sides at once.
            connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::RemoteHostClosedError)
                    return;
                m_device->abort();
                m_server->abort();
                deleteLater();
            });
        }
        new DelayedPipe(m_device, m_server, delayMs, nullptr, this);
        new DelayedPipe(m_server, m_device, delayMs, &toDevice, this);
        connect(m_server, &QTcpSocket::connected, this,
                [this] { m_server->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        // Turns off Nagle's algorithm, which could hold small writes back on top of the set delay.
        m_device->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Bytes written before the connection is made are sent once it is.
        m_server->connectToHost(QHostAddress::LocalHost, serverPort);
    }

private:
    void closeWhenBothClosed()
    {
        // The first socket to close finds the other still open; the second one triggers the
        // deletion. It is deferred because this runs inside a signal of a socket that would be
        // destroyed.
        if (m_device->state() == QAbstractSocket::UnconnectedState
            && m_server->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    }

    QTcpSocket *m_device;
    QTcpSocket *m_server;
};

} // namespace

class RemoteDelayProxy::Relay : public QObject {
public:
    Relay(quint16 serverPort, const std::atomic<int> &delayMs, std::atomic<qint64> &toDevices)
        : m_listener(new QTcpServer(this)), m_serverPort(serverPort), m_delayMs(delayMs), m_toDevices(toDevices)
    {
        connect(m_listener, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket *device = m_listener->nextPendingConnection())
                new RelayedConnection(device, m_serverPort, m_delayMs, m_toDevices, this);
        });
    }

    quint16 listen()
    {
        m_listener->setMaxPendingConnections(1000);
        // Port 0 lets the system pick a free port, which is then read back.
        if (!m_listener->listen(QHostAddress::LocalHost, 0))
            qFatal("delay proxy: %s", qPrintable(m_listener->errorString()));
        return m_listener->serverPort();
    }

private:
    QTcpServer *m_listener; // a child, so that it moves to the relay's thread with it
    quint16 m_serverPort;
    const std::atomic<int> &m_delayMs;
    std::atomic<qint64> &m_toDevices;
};

RemoteDelayProxy::RemoteDelayProxy(quint16 serverPort, std::chrono::milliseconds oneWayDelay)
    : m_delayMs(int(oneWayDelay.count())), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("delay proxy"));
    m_thread->start();
    // Created without a parent, since an object with a parent cannot be moved to another thread.
    m_relay = new Relay(serverPort, m_delayMs, m_toDevices);
    m_relay->moveToThread(m_thread.get());
    // Blocks until the relay listens, so url() can read m_port without a lock once the constructor
    // has returned.
    QMetaObject::invokeMethod(m_relay, [this] { m_port = m_relay->listen(); }, Qt::BlockingQueuedConnection);
}

RemoteDelayProxy::~RemoteDelayProxy()
{
    // Sockets and timers must be destroyed on their own thread, and this needs its event loop
    // still running, hence before quit().
    QMetaObject::invokeMethod(m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

QUrl RemoteDelayProxy::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

void RemoteDelayProxy::setOneWayDelay(std::chrono::milliseconds delay)
{
    m_delayMs.store(int(delay.count()));
}

} // namespace benchsupport
