/*
 * Sends CBOR requests over a WebSocket and lets a test wait for replies in straight-line code.
 * Received frames are sorted into two queues, pushes and answers, and the waiting methods run a
 * local event loop until the one they want is there. Answers are matched by request id, so several
 * requests can be under way and their answers taken in another order. Call open first: it also
 * performs the hello exchange.
 */
#include "wire_test_client.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QTimer>

#include <gtest/gtest.h>

namespace servertest {

WireTestClient::WireTestClient(QByteArray pinnedSha256) : m_pinnedSha256(std::move(pinnedSha256))
{
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        const QCborMap frame = docdb::wire::fromFrame(bytes);
        (frame.contains(QLatin1String("push")) ? m_pushes : m_answers).append(frame);
    });
    connect(&m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &) {
        const QByteArray presented =
            m_socket.sslConfiguration().peerCertificate().digest(QCryptographicHash::Sha256).toHex();
        // TLS errors are ignored only for the certificate whose SHA-256 was given. With an empty
        // pin they stand and the connection fails. The pin is lowered because toHex() writes
        // lower-case digits.
        if (!m_pinnedSha256.isEmpty() && presented == m_pinnedSha256.toLower())
            m_socket.ignoreSslErrors();
    });
}

bool WireTestClient::open(const QUrl &url)
{
    m_socket.open(url);
    // A failed connection also ends the wait, so it is reported without using up waitMs.
    if (!waitFor([this] { return isOpen() || m_socket.state() == QAbstractSocket::UnconnectedState; }, waitMs)
        || !isOpen())
        return false;
    QCborMap hello;
    hello.insert(QLatin1String("version"), 1);
    return call(QStringLiteral("hello"), hello).contains(QLatin1String("ok"));
}

QCborMap WireTestClient::call(const QString &op, QCborMap arguments)
{
    return answerTo(post(op, std::move(arguments)));
}

QCborMap WireTestClient::answerTo(qint64 id)
{
    // The default of -1 keeps an answer without an integer id from being taken for id 0. When no
    // answer comes, the caller gets an empty map, with neither ok nor error.
    const auto answer = takeAnswer([id](const QCborMap &frame) { return frame.value(QLatin1String("id")).toInteger(-1) == id; });
    return answer.value_or(QCborMap{});
}

qint64 WireTestClient::post(const QString &op, QCborMap arguments)
{
    const qint64 id = m_nextId++;
    // Id and op share the map with the arguments, so an argument under either name would be
    // overwritten.
    arguments.insert(QLatin1String("id"), id);
    arguments.insert(QLatin1String("op"), op);
    m_socket.sendBinaryMessage(docdb::wire::toFrame(arguments));
    return id;
}

void WireTestClient::sendAndDrop(const QString &op, QCborMap arguments)
{
    arguments.insert(QLatin1String("id"), m_nextId++);
    arguments.insert(QLatin1String("op"), op);
    m_socket.sendBinaryMessage(docdb::wire::toFrame(arguments));
    // Closes without waiting for the answer, so the test cannot learn from this connection whether
    // the request was carried out.
    m_socket.close();
}

QCborValue WireTestClient::ok(const QString &op, QCborMap arguments)
{
    const QCborMap answer = call(op, std::move(arguments));
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
    // failure the test goes on with an undefined value.
    EXPECT_TRUE(answer.contains(QLatin1String("ok"))) << op.toStdString() << " answered "
                                                      << answer.toCborValue().toDiagnosticNotation().toStdString();
    return answer.value(QLatin1String("ok"));
}

QCborMap WireTestClient::sendRaw(const QByteArray &bytes)
{
    m_socket.sendBinaryMessage(bytes);
    // Raw bytes may carry no id to match, so the oldest queued answer is taken. Collect earlier
    // answers first.
    return takeAnswer([](const QCborMap &) { return true; }).value_or(QCborMap{});
}

std::optional<QCborMap> WireTestClient::nextPush(int timeoutMs)
{
    if (!waitFor([this] { return !m_pushes.isEmpty(); }, timeoutMs))
        return std::nullopt;
    return m_pushes.takeFirst();
}

std::optional<QCborMap> WireTestClient::takeAnswer(const std::function<bool(const QCborMap &)> &matches)
{
    std::optional<QCborMap> found;
    waitFor(
        [&] {
            for (qsizetype i = 0; i < m_answers.size(); ++i) {
                if (matches(m_answers[i])) {
                    found = m_answers.takeAt(i);
                    return true;
                }
            }
            // Checked after the queue, so an answer that arrived before the connection closed is
            // still found. A closed connection ends the wait, which is why found, and not the
            // result of waitFor, tells success.
            return !isOpen();
        },
        waitMs);
    return found;
}

bool WireTestClient::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // The frame may already be queued. No further signal would then come to wake the loop, and the
    // wait would last until the deadline.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (condition())
            loop.quit();
    };
    // Queued, so the check runs after the constructor's handler has stored the frame.
    const auto received = connect(&m_socket, &QWebSocket::binaryMessageReceived, &loop, check, Qt::QueuedConnection);
    const auto changed = connect(&m_socket, &QWebSocket::stateChanged, &loop, check, Qt::QueuedConnection);
    deadline.start(timeoutMs);
    loop.exec();
    disconnect(received);
    disconnect(changed);
    // The loop ends in the same way at the deadline, so the result comes from asking the condition
    // once more.
    return condition();
}

} // namespace servertest
