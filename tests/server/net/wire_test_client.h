#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <optional>

namespace servertest {

// A device's side of the protocol reduced to frames: raw requests and the pushes heard.
class WireTestClient : public QObject {
    Q_OBJECT

public:
    // `pinnedSha256` (hex): the only certificate accepted, self-signed or not.
    explicit WireTestClient(QByteArray pinnedSha256 = {});

    // Connects and says hello; false when the server cannot be reached.
    bool open(const QUrl &url);
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // Sends {"id", "op", ...arguments} and waits for the frame answering that id.
    QCborMap call(const QString &op, QCborMap arguments = {});
    // The "ok" value of an answer; a GoogleTest failure when it is an error.
    QCborValue ok(const QString &op, QCborMap arguments = {});
    // Sends a request without waiting for its answer; returns its id.
    qint64 post(const QString &op, QCborMap arguments = {});
    // Waits for the frame answering that request; empty when none came.
    QCborMap answerTo(qint64 id);
    // Sends a request and closes the connection at once, before any answer.
    void sendAndDrop(const QString &op, QCborMap arguments);
    // Sends bytes as one binary message and waits for the next frame that is not a push.
    QCborMap sendRaw(const QByteArray &bytes);
    // The next push, waiting for it when none is waiting.
    std::optional<QCborMap> nextPush(int timeoutMs = waitMs);

    // Long enough for a loaded machine: waits end as soon as the frame is there.
    static constexpr int waitMs = 20000;

private:
    bool waitFor(const std::function<bool()> &condition, int timeoutMs);
    std::optional<QCborMap> takeAnswer(const std::function<bool(const QCborMap &)> &matches);

    QWebSocket m_socket;
    QByteArray m_pinnedSha256;
    QList<QCborMap> m_answers;
    QList<QCborMap> m_pushes;
    qint64 m_nextId = 1;
};

} // namespace servertest
