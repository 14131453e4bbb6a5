#include "socket_proxy.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

class Relay : public QObject {
public:
    Relay(QString listenPath, QString targetPath) : m_listenPath(std::move(listenPath)), m_targetPath(std::move(targetPath))
    {
        connect(&m_server, &QLocalServer::newConnection, this, &Relay::accept);
    }

    void listen()
    {
        QLocalServer::removeServer(m_listenPath);
        m_server.listen(m_listenPath);
    }

    void cut()
    {
        m_server.close();
        dropConnections();
    }

    void setStalled(bool stalled)
    {
        m_stalled = stalled;
        if (!stalled)
            dropConnections();
    }

private:
    void dropConnections()
    {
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
            pipe(server, client);
        }
    }

    void pipe(QLocalSocket *from, QLocalSocket *to)
    {
        QPointer<QLocalSocket> target(to);
        connect(from, &QLocalSocket::readyRead, this, [this, from, target] {
            if (target && !m_stalled)
                target->write(from->readAll());
        });
        connect(from, &QLocalSocket::disconnected, this, [target] {
            if (target)
                target->disconnectFromServer();
        });
    }

    QString m_listenPath;
    QString m_targetPath;
    bool m_stalled = false;
    QLocalServer m_server{this};
};

SocketProxy::SocketProxy(QString listenPath, QString targetPath)
{
    m_relay = new Relay(std::move(listenPath), std::move(targetPath));
    m_relay->moveToThread(&m_thread);
    m_thread.start();
    restore();
}

SocketProxy::~SocketProxy()
{
    cut();
    QMetaObject::invokeMethod(m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void SocketProxy::cut()
{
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
