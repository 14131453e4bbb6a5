#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTemporaryDir>
#include <QUrl>

namespace generalsettingstest {

// How the server answers one path.
struct Answer {
    int status = 200;
    QByteArray body = {};
    // A Content-Length other than the body's; -1 sends the body's own.
    qint64 declaredLength = -1;
    // Sends the head and the body, then keeps the connection open without a byte more.
    bool stallAfterBody = false;
    // Keeps sending chunks of this body until the client goes.
    bool endless = false;
    QByteArray location = {};
};

// An HTTPS server on loopback with a certificate made for the test by openssl.
class LocalHttpsServer {
public:
    LocalHttpsServer();
    ~LocalHttpsServer();

    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString &path) const;
    // A client configuration that trusts this server's certificate.
    QSslConfiguration clientConfiguration() const;

    QHash<QString, Answer> answers;
    QStringList requests;
    qint64 bodyBytesSent = 0;

private:
    void serve(QSslSocket *socket);
    void answer(QSslSocket *socket, const QString &path);
    void feed(QPointer<QSslSocket> socket, QByteArray chunk);

    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslServer m_server;
};

} // namespace generalsettingstest
