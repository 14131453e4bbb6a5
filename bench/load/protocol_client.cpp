/*
 * Speaks the document server's protocol over one WebSocket. Once the socket is connected a "hello"
 * goes out, and its answer lets the caller begin with requests. Requests carry a rising id under
 * which their handler waits; an incoming frame with an integer id goes to that handler, and one
 * without it goes to the push handler.
 */
#include "protocol_client.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QSslConfiguration>

namespace load {

ProtocolClient::ProtocolClient(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &ProtocolClient::receive);
    // A broken connection may raise both this signal and the error below, so the failure handler
    // has to bear being called more than once.
    connect(&m_socket, &QWebSocket::disconnected, this,
            [this] { fail(QStringLiteral("connection closed: %1").arg(m_socket.closeReason())); });
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { fail(m_socket.errorString()); });
}

// The socket closes after the handlers are gone: closing then is no failure to report.
ProtocolClient::~ProtocolClient()
{
    disconnect(&m_socket, nullptr, this, nullptr);
}

void ProtocolClient::acceptAnyCertificate()
{
    QSslConfiguration configuration = m_socket.sslConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket.setSslConfiguration(configuration);
}

void ProtocolClient::open(const QUrl &url, std::function<void()> ready)
{
    connect(&m_socket, &QWebSocket::connected, this, [this, ready = std::move(ready)] {
        request(QStringLiteral("hello"), QCborMap{{QStringLiteral("version"), docdb::wire::protocolVersion}},
                [this, ready](const QCborMap &answer) {
                    // A refused "hello" goes to the failure handler, and `ready` does not run.
                    if (!okValue(answer, m_failed).isUndefined())
                        ready();
                });
    });
    m_socket.open(url);
}

void ProtocolClient::request(const QString &op, QCborMap arguments, AnswerHandler answered)
{
    const quint64 id = m_nextId++;
    arguments.insert(QStringLiteral("id"), qint64(id));
    arguments.insert(QStringLiteral("op"), op);
    // Stored before sending, so the handler is in place whenever the answer comes. An "id" or "op"
    // among the caller's arguments has been overwritten above.
    m_pending.insert(id, std::move(answered));
    m_socket.sendBinaryMessage(docdb::wire::toFrame(arguments));
}

void ProtocolClient::receive(const QByteArray &bytes)
{
    QCborMap frame;
    try {
        frame = docdb::wire::fromFrame(bytes);
    } catch (const std::exception &error) {
        fail(QStringLiteral("unreadable frame: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    const QCborValue id = frame.value(QStringLiteral("id"));
    if (id.isInteger()) {
        // Taken out before it is called, so the handler may send further requests. An unknown or
        // repeated id yields an empty handler and the frame is dropped.
        const AnswerHandler answered = m_pending.take(quint64(id.toInteger()));
        if (answered)
            answered(frame);
    } else if (m_pushed) {
        m_pushed(frame);
    }
}

void ProtocolClient::fail(const QString &what)
{
    if (m_failed)
        m_failed(what);
}

QCborValue okValue(const QCborMap &answer, const ProtocolClient::FailureHandler &failed)
{
    // The presence of "ok" decides, not its value: a null there still counts as success, so
    // callers test the result for undefined only.
    if (answer.contains(QStringLiteral("ok")))
        return answer.value(QStringLiteral("ok"));
    if (failed) {
        const QCborMap error = answer.value(QStringLiteral("error")).toMap();
        failed(QStringLiteral("%1: %2").arg(error.value(QStringLiteral("code")).toString(),
                                            error.value(QStringLiteral("message")).toString()));
    }
    return QCborValue(QCborValue::Undefined);
}

} // namespace load
