/*
 * Accepts device connections on a loopback port and pairs each with its own socket to the upstream
 * server, copying bytes both ways. Each pair stays in m_pairs until close(), found by its device
 * socket, tears both ends down, whichever side ended first. Losing answers is decided when server
 * bytes arrive, so the request has already gone through by then.
 */
#include "server_proxy.h"

#include <QTcpSocket>

namespace rush {

ServerProxy::ServerProxy(quint16 upstreamPort) : m_upstreamPort(upstreamPort)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ServerProxy::accept);
}

void ServerProxy::accept()
{
    while (QTcpSocket *device = m_server.nextPendingConnection()) {
        auto *upstream = new QTcpSocket(this);
        m_pairs.append(Pair{device, upstream});
        connect(device, &QTcpSocket::readyRead, this, [device, upstream] { upstream->write(device->readAll()); });
        // Passes on what the device socket already holds once the server is reached, without
        // waiting for another readyRead.
        connect(upstream, &QTcpSocket::connected, this, [device, upstream] { upstream->write(device->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, this, [this, device, upstream] {
            const QByteArray answer = upstream->readAll();
            if (m_losing) {
                close(device);
                return;
            }
            device->write(answer);
        });
        connect(device, &QTcpSocket::disconnected, this, [this, device] { close(device); });
        connect(upstream, &QTcpSocket::disconnected, this, [this, device] { close(device); });
        connect(upstream, &QTcpSocket::errorOccurred, this, [this, device] { close(device); });
        upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
    }
}

void ServerProxy::close(QTcpSocket *device)
{
    for (qsizetype i = 0; i < m_pairs.size(); ++i) {
        if (m_pairs[i].device != device)
            continue;
        // The pair leaves the list and its handlers are disconnected before abort(), which can
        // emit disconnected at once and would call close() again. Deletion is deferred because a
        // signal of one of these sockets may be what led here.
        const Pair pair = m_pairs.takeAt(i);
        pair.device->disconnect(this);
        pair.upstream->disconnect(this);
        pair.device->abort();
        pair.upstream->abort();
        pair.device->deleteLater();
        pair.upstream->deleteLater();
        return;
    }
}

void ServerProxy::cutAll()
{
    while (!m_pairs.isEmpty())
        close(m_pairs.first().device);
}

} // namespace rush
