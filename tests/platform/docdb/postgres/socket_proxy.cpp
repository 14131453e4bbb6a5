/*
 * Relays bytes between the clients of one local socket and a target socket, and can cut, stall or
 * lose traffic on request. The relay object lives on the proxy's own thread: each public call runs
 * a lambda there and blocks until it is done, so the relay's state needs no lock. Each accepted
 * client is paired with a fresh connection to the target, and bytes then flow in the readyRead
 * handlers. Loss is decided when a connection is accepted, stalling at each read.
 */
#include "socket_proxy.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <memory>

class Relay : public QObject {
public:
    Relay(QString listenPath, QString targetPath) : m_listenPath(std::move(listenPath)), m_targetPath(std::move(targetPath))
    {
        connect(&m_server, &QLocalServer::newConnection, this, &Relay::accept);
    }

    void listen()
    {
        // A socket file left behind at this path would make listen() fail on Unix.
        QLocalServer::removeServer(m_listenPath);
        m_server.listen(m_listenPath);
    }

    void cut()
    {
        // The listener closes first, so a client that reconnects at once finds nobody there.
        m_server.close();
        dropConnections();
    }

    void setLoss(double share, const QList<QByteArray> &commands)
    {
        m_loss = share;
        m_lostCommands = commands;
    }
    int lostAnswers() const { return m_lost; }

    void setStalled(bool stalled)
    {
        m_stalled = stalled;
        // Bytes held back or discarded during the stall leave gaps in the streams, so these
        // connections cannot carry on.
        if (!stalled)
            dropConnections();
    }

private:
    void dropConnections()
    {
        // The search is recursive, so it also finds connections still pending under m_server.
        // Deletion waits until all are aborted, because abort() can run handlers that touch the
        // peer.
        const auto sockets = findChildren<QLocalSocket *>();
        for (QLocalSocket *socket : sockets)
            socket->abort();
        qDeleteAll(sockets);
    }

    void accept()
    {
        while (QLocalSocket *client = m_server.nextPendingConnection()) {
            client->setParent(this);
            auto *server = new QLocalSocket(this);
            server->connectToServer(m_targetPath);
            pipe(client, server);
            if (m_loss > 0)
                pipeAnswers(server, client);
            else
                pipe(server, client);
        }
    }

    // Passes the server's messages on one by one (type byte, then a 32-bit length that
    // counts itself), losing the answer to some of the chosen statements.
    void pipeAnswers(QLocalSocket *server, QLocalSocket *client)
    {
        struct State {
            QByteArray unread;
            bool silent = false;
        };
        // Shared because the handler runs once per arrival and must keep an incomplete message
        // between runs.
        auto state = std::make_shared<State>();
        QPointer<QLocalSocket> target(client);
        QPointer<QLocalSocket> source(server);
        connect(server, &QLocalSocket::readyRead, this, [this, state, source, target] {
            state->unread += source->readAll();
            QByteArray passed;
            while (!state->silent && state->unread.size() >= 5) {
                // The length leaves out the type byte: "COMMIT" with its terminating zero is 7
                // bytes, the length says 4 + 7 = 11, and the message takes 12.
                const qsizetype size = 1 + qFromBigEndian<quint32>(state->unread.constData() + 1);
                if (state->unread.size() < size)
                    break;
                if (isChosenAnswer(state->unread) && QRandomGenerator::global()->generateDouble() < m_loss) {
                    ++m_lost;
                    if (QRandomGenerator::global()->bounded(2) == 0) {
                        if (target) {
                            // Messages ahead of the lost answer still reach the client; without
                            // the flush, abort() would discard them.
                            target->write(passed);
                            target->flush();
                            target->abort();
                        }
                        source->abort();
                        return;
                    }
                    // Silent from here on: the device has to give up waiting.
                    state->silent = true;
                    break;
                }
                passed += state->unread.left(size);
                state->unread.remove(0, size);
            }
            if (state->silent)
                state->unread.clear();
            // During a stall these bytes are already read and get dropped, whereas pipe() leaves
            // them in the socket.
            if (target && !m_stalled)
                target->write(passed);
        });
        connect(server, &QLocalSocket::disconnected, this, [target] {
            if (target)
                target->disconnectFromServer();
        });
    }

    void pipe(QLocalSocket *from, QLocalSocket *to)
    {
        QPointer<QLocalSocket> target(to);
        connect(from, &QLocalSocket::readyRead, this, [this, from, target] {
            if (target && !m_stalled)
                target->write(from->readAll());
        });
        // Unlike abort(), disconnectFromServer() first sends what is still waiting to be written.
        connect(from, &QLocalSocket::disconnected, this, [target] {
            if (target)
                target->disconnectFromServer();
        });
    }

    // A CommandComplete message whose tag begins with a chosen command.
    bool isChosenAnswer(const QByteArray &message) const
    {
        if (!message.startsWith('C'))
            return false;
        // The tag starts after the type byte and the four length bytes; "INSERT 0 1" matches
        // "INSERT".
        const QByteArray tag = message.mid(5);
        return std::any_of(m_lostCommands.cbegin(), m_lostCommands.cend(),
                           [&tag](const QByteArray &command) { return tag.startsWith(command); });
    }

    QString m_listenPath;
    QString m_targetPath;
    bool m_stalled = false;
    double m_loss = 0;
    QList<QByteArray> m_lostCommands;
    // Counts over the relay's whole life; setLoss() does not reset it.
    int m_lost = 0;
    // Being a child object, the server moves to the other thread together with the relay.
    QLocalServer m_server{this};
};

SocketProxy::SocketProxy(QString listenPath, QString targetPath)
{
    m_relay = new Relay(std::move(listenPath), std::move(targetPath));
    m_relay->moveToThread(&m_thread);
    // The thread must run before restore(), whose blocking call is answered by its event loop.
    m_thread.start();
    restore();
}

SocketProxy::~SocketProxy()
{
    cut();
    // The relay is deleted on its own thread, where its sockets live, so the event loop may only
    // quit afterwards.
    QMetaObject::invokeMethod(m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void SocketProxy::cut()
{
    // Must be called from another thread than the relay's, or the blocking call would wait for
    // itself.
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->cut(); }, Qt::BlockingQueuedConnection);
}

void SocketProxy::stall()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->setStalled(true); }, Qt::BlockingQueuedConnection);
}

void SocketProxy::resume()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->setStalled(false); }, Qt::BlockingQueuedConnection);
}

void SocketProxy::restore()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->listen(); }, Qt::BlockingQueuedConnection);
}

void SocketProxy::loseAnswers(double share, const QList<QByteArray> &commands)
{
    QMetaObject::invokeMethod(m_relay, [this, share, commands] { m_relay->setLoss(share, commands); },
                              Qt::BlockingQueuedConnection);
}

int SocketProxy::lostAnswers()
{
    int lost = 0;
    // Capturing a local by reference works because the call returns only after the lambda has run.
    QMetaObject::invokeMethod(m_relay, [this, &lost] { lost = m_relay->lostAnswers(); }, Qt::BlockingQueuedConnection);
    return lost;
}
