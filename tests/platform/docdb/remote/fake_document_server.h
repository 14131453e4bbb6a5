/*
 * Accepts WebSocket clients, decodes each binary message as a CBOR request, records it and sends
 * back one frame built from what the handler returns. The opening "hello" is answered here, so
 * handlers deal with the operations that follow it. No thread is started: everything runs in the
 * event loop of the creating thread, which a test must keep turning while it waits.
 */
#pragma once

#include <QCborMap>
#include <QList>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <optional>

// A WebSocket server on the loopback address that answers the link's frames as a test
// says: enough to check the link's side of the protocol without the document server.
class FakeDocumentServer {
public:
    // The "ok" value of an answer, an error frame's {"tag","code","message"}, or silence.
    struct Answer {
        // Sent when `error` is empty; a non-empty `error` takes its place in the frame.
        QCborValue ok;
        QCborMap error;
        bool silent = false;
    };
    using Handler = std::function<Answer(const QCborMap &request)>;

    explicit FakeDocumentServer(std::optional<QSslConfiguration> tls = std::nullopt)
        : m_server(QStringLiteral("fake"), tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode)
    {
        if (tls)
            m_server.setSslConfiguration(*tls);
        // Port 0 lets the system pick a free one, which url() reads back. The TLS settings go in
        // before listening starts.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                m_clients.append(socket);
                ++connections;
                QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                                 [this, socket](const QByteArray &bytes) { answer(socket, bytes); });
                // The socket is still emitting its own signal here, so its deletion waits for the
                // event loop.
                QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
                    m_clients.removeAll(socket);
                    socket->deleteLater();
                });
            }
        });
    }
    ~FakeDocumentServer() { qDeleteAll(m_clients); }

    QUrl url(const QString &scheme = QStringLiteral("ws")) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_server.serverPort()));
    }

    void push(const QCborMap &frame)
    {
        for (QWebSocket *client : std::as_const(m_clients))
            client->sendBinaryMessage(QCborValue(frame).toCbor());
    }
    void closeClients()
    {
        for (QWebSocket *client : std::as_const(m_clients))
            client->close();
    }

    Handler handler = [](const QCborMap &) { return Answer{QCborValue(QCborValue::Null), {}, false}; };
    // Called with each request once its answer is written to the socket.
    std::function<void(const QCborMap &request)> answered;
    // Holds the "hello" requests too, and those left unanswered.
    QList<QCborMap> requests; // every request heard, in order
    int connections = 0;

private:
    void answer(QWebSocket *socket, const QByteArray &bytes)
    {
        const QCborMap request = QCborValue::fromCbor(bytes).toMap();
        // Recorded before the handler runs, so a handler already finds its own request at the end
        // of the list.
        requests.append(request);
        Answer answer = request.value(QStringLiteral("op")).toString() == QStringLiteral("hello")
            ? Answer{QCborMap{{QStringLiteral("version"), 1}}, {}, false}
            : handler(request);
        // Silence also skips `answered`, since nothing was written.
        if (answer.silent)
            return;
        // The request's id goes back with the answer, so that it can be matched to its request.
        QCborMap frame{{QStringLiteral("id"), request.value(QStringLiteral("id"))}};
        if (!answer.error.isEmpty())
            frame.insert(QStringLiteral("error"), answer.error);
        else
            frame.insert(QStringLiteral("ok"), answer.ok);
        socket->sendBinaryMessage(QCborValue(frame).toCbor());
        if (answered) {
            // Pushes the answer out of the socket's buffer first, as the callback may close the
            // connection.
            socket->flush();
            answered(request);
        }
    }

    QWebSocketServer m_server;
    QList<QWebSocket *> m_clients;
};
