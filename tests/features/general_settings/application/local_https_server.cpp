/*
 * Serves canned answers over TLS on a loopback port, so that client code can be run against real
 * HTTPS. The constructor makes a key and a self-signed certificate, then listens; if a step before
 * that fails it returns early and isListening() stays false. An accepted socket goes to serve(),
 * which gathers bytes up to the end of the request head, records the path and hands it to
 * answer(). The entry in answers is looked up at that moment, so it must be set before the request
 * arrives. All of this is driven by signals and timers, so the thread's event loop must be
 * running.
 */
#include "local_https_server.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QTimer>

namespace generalsettingstest {

LocalHttpsServer::LocalHttpsServer()
{
    const QString keyPath = m_dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = m_dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // The key is written unencrypted (-nodes) so that it can be read below without a passphrase.
    // The subjectAltName carries the IP because clients match the host of the URL against it.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished() also returns false when openssl could not be started.
    if (!openssl.waitForFinished(60'000) || openssl.exitCode() != 0)
        return;
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return;
    m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    // QSslServer queues a socket once its TLS handshake is done, so serve() can read HTTP at once.
    // The loop empties the queue, as one signal may stand for several sockets.
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
        while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
            serve(socket);
    });
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

LocalHttpsServer::~LocalHttpsServer() = default;

QUrl LocalHttpsServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

QSslConfiguration LocalHttpsServer::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(m_certificate);
    return configuration;
}

void LocalHttpsServer::serve(QSslSocket *socket)
{
    socket->setParent(&m_server);
    // Shared with the lambda so that the buffer outlives this call and keeps a head that arrives
    // in several reads.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, received] {
        received->append(socket->readAll());
        const qsizetype end = received->indexOf("\r\n\r\n");
        if (end < 0 || received->isEmpty())
            return;
        // "GET /a HTTP/1.1" splits into three parts and value(1) is "/a"; with no space in the
        // line, value(1) is empty instead of out of range.
        const QList<QByteArray> requestLine = received->left(received->indexOf("\r\n")).split(' ');
        received->clear();
        const QString path = QString::fromLatin1(requestLine.value(1));
        requests << path;
        answer(socket, path);
    });
}

void LocalHttpsServer::answer(QSslSocket *socket, const QString &path)
{
    const Answer answer = answers.value(path, Answer{.status = 404, .body = "absent"});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location + "\r\n";
    if (answer.endless) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        feed(socket, answer.body);
        return;
    }
    // With declaredLength 100 and a 10-byte body the client is promised 100 bytes and gets 10,
    // then a close or a stall.
    const qint64 length = answer.declaredLength >= 0 ? answer.declaredLength : answer.body.size();
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (!answer.stallAfterBody)
        head += "Connection: close\r\n";
    socket->write(head + "\r\n" + answer.body);
    bodyBytesSent += answer.body.size();
    // disconnectFromHost() sends what is still buffered before it closes, so the body is not cut
    // short.
    if (!answer.stallAfterBody)
        socket->disconnectFromHost();
}

void LocalHttpsServer::feed(QPointer<QSslSocket> socket, QByteArray chunk)
{
    // The QPointer turns null if the socket is destroyed between two chunks, which ends the chain
    // of timers.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Chunk sizes are hexadecimal: 26 bytes are announced as "1a". The body must not be empty,
    // since a chunk of size 0 ends a chunked response.
    socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    bodyBytesSent += chunk.size();
    QTimer::singleShot(1, &m_server, [this, socket, chunk] { feed(socket, chunk); });
}

} // namespace generalsettingstest
