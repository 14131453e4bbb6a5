// The logo preview fetches only web links, within its time and size limits, and shows only
// what decodes as a picture; a small HTTP server on loopback stands for the logo's host.
#include "features/restaurant/presentation/logo_preview.h"
#include "features/restaurant/presentation/logo_preview_loader.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using restaurant::LogoPreviewLoader;

namespace {

// Answers every request with the same bytes; a null answer keeps the connection silent.
class FixedHttpServer {
public:
    // Listens from construction on a port the system picks, so url() can be used at once and
    // parallel runs don't collide.
    explicit FixedHttpServer(QByteArray answer) : m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line marks the end of the request's head. A null answer returns
                    // here with the socket left open, which leaves the client to its own timeout.
                    if (!socket->readAll().contains("\r\n\r\n") || m_answer.isNull())
                        return;
                    socket->write(m_answer);
                    // The socket closes once the written bytes are sent; for an answer without a
                    // declared length, this close is what ends the body.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char *path = "/logo.png") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    // Counts accepted connections, even those left without an answer, so zero proves that no fetch
    // reached the server.
    int connections = 0;

private:
    QTcpServer m_server;
    QByteArray m_answer;
};

// The 4 by 3 size lets a test recognise this very picture after decoding.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Without a declared length the client can learn the size only by counting the bytes as they
// arrive.
QByteArray httpAnswer(const QByteArray &body, const char *status = "200 OK", bool declareLength = true)
{
    QByteArray head = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: image/png\r\nConnection: close\r\n";
    if (declareLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

QImage loadWith(LogoPreviewLoader &loader, const QString &link)
{
    // The spy must exist before load(), because a refused link may finish during the call itself.
    // Waiting is then skipped, as wait() would look for a second signal.
    QSignalSpy finished(&loader, &LogoPreviewLoader::finished);
    loader.load(link);
    if (finished.isEmpty()) {
        EXPECT_TRUE(finished.wait(20000));
    }
    EXPECT_EQ(finished.size(), 1);
    return finished.isEmpty() ? QImage() : finished.first().at(1).value<QImage>();
}

} // namespace

TEST(LogoPreviewLoaderTest, OnlyWebLinksWithAHostAreFetched)
{
    FixedHttpServer server(httpAnswer(pngBytes()));
    LogoPreviewLoader loader;
    const QString port = QString::number(QUrl(server.url()).port());
    // The ftp link and the one without a scheme carry the server's real port, so a loader that
    // tried them over the network would show up in the connection count.
    for (const QString &link : {QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://127.0.0.1:") + port + QStringLiteral("/logo.png"),
                                QStringLiteral("127.0.0.1:") + port + QStringLiteral("/logo.png"), QStringLiteral("http:///logo.png"),
                                QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64()),
                                QStringLiteral("\\\\serveur\\logos\\logo.png")}) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_TRUE(loadWith(loader, link).isNull());
    }
    EXPECT_EQ(server.connections, 0);

    // Spaces around a pasted link are dropped before it is judged.
    const QImage image = loadWith(loader, QStringLiteral("  ") + server.url() + QStringLiteral(" "));
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(server.connections, 1);
}

TEST(LogoPreviewLoaderTest, WhatIsNotAPictureWithinTheLimitsShowsNothing)
{
    LogoPreviewLoader::Limits limits;
    limits.timeout = std::chrono::milliseconds(300);
    limits.maxBytes = 2048;
    // The bytes begin with a valid PNG, so a loader that merely cut the download at 2048 bytes
    // could still show a picture; the whole answer must be refused.
    const QByteArray big = pngBytes() + QByteArray(4096, 'x');
    struct Case {
        const char *name;
        QByteArray answer;
    };
    // The 404 answer also carries a valid PNG: its status alone has to rule it out.
    const Case cases[] = {
        {"not found", httpAnswer(pngBytes(), "404 Not Found")},
        {"not a picture", httpAnswer("<html>connexion requise</html>")},
        {"declared too big", httpAnswer(big)},
        {"too big without a declared size", httpAnswer(big, "200 OK", false)},
        {"silent host", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FixedHttpServer server(c.answer);
        LogoPreviewLoader loader(limits, nullptr);
        EXPECT_TRUE(loadWith(loader, server.url()).isNull());
    }
}

TEST(LogoPreviewTest, ALinkIsFetchedOnceTypingPauses)
{
    FixedHttpServer server(httpAnswer(pngBytes()));
    restaurant::LogoPreview preview;
    const QString link = server.url();
    // Typed one character at a time, as in the field.
    for (qsizetype length = 1; length <= link.size(); ++length)
        preview.setLink(link.left(length));
    // No event loop runs while the characters are set, so the pause cannot elapse in between. Many
    // prefixes, such as the address with half its port, are web links themselves and would
    // otherwise be fetched.
    EXPECT_EQ(preview.status(), QStringLiteral("loading"));
    QSignalSpy status(&preview, &restaurant::LogoPreview::statusChanged);
    ASSERT_TRUE(status.wait(20000));
    EXPECT_EQ(preview.status(), QStringLiteral("ready"));
    EXPECT_EQ(server.connections, 1) << "one fetch for the whole link";

    preview.setLink(QStringLiteral("  "));
    EXPECT_EQ(preview.status(), QStringLiteral("empty"));
}
