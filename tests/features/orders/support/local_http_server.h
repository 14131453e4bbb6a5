/*
 * Lets tests run HTTP calls against a real local socket, with bodies registered by path
 * beforehand. A connection's bytes are gathered until the header block ends, then the path picks
 * the answer and the socket is closed. Everything runs on the event loop of the thread that made
 * the server, so the caller has to keep that loop turning.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace customerstest {

// A loopback HTTP/1.0 server answering fixed bodies per path; "/slow" never answers.
class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType{};
        QByteArray body{};
    };

    LocalHttpServer()
    {
        // No port is given, so the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    void serve(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int requests = 0;

private:
    void answer(QTcpSocket *socket)
    {
        // One request may arrive in several pieces, so the bytes are collected per socket until
        // the blank line.
        m_pending[socket] += socket->readAll();
        if (!m_pending[socket].contains("\r\n\r\n"))
            return;
        ++requests;
        // "GET /menu HTTP/1.1" gives "/menu"; value(1) yields an empty path when there is no
        // space, which ends in the 404.
        const QByteArray path = m_pending[socket].split(' ').value(1);
        if (path == "/slow")
            return;
        const auto found = m_answers.constFind(QString::fromUtf8(path));
        const Answer reply = found == m_answers.constEnd() ? Answer{404, "text/plain", "absent"} : *found;
        socket->write("HTTP/1.0 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType
                      + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace customerstest
