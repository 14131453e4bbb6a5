#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QHostAddress>
#include <QSslSocket>
#include <QUrl>

#include <optional>

namespace servertest {

// A device reduced to its socket, to behave as honest devices never do: it opens the
// WebSocket by hand, sends frames and may read nothing at all. Plain or TLS (any certificate)
// after the URL's scheme; from a chosen loopback address when given.
class RawDevice {
public:
    explicit RawDevice(const QUrl &url, const QHostAddress &from = {});

    // The TCP connection (and the TLS handshake); false when refused or cut.
    bool connectSocket(int timeoutMs = 10000);
    // The WebSocket upgrade after connectSocket(); false when refused or cut.
    bool upgrade(int timeoutMs = 10000);
    // The two halves of upgrade(), for frames sent before the answer.
    void sendUpgradeRequest();
    bool readUpgradeAnswer(int timeoutMs = 10000);
    // Until the first bytes of the upgrade answer are here, none read: the server has taken the
    // upgrade request.
    bool waitForUpgradeAnswer(int timeoutMs = 10000);
    // Sends {"id", "op", ...arguments} as one masked binary frame.
    void send(qint64 id, const QString &op, QCborMap arguments = {});
    struct Frame {
        int opcode = 0; // 2: binary, 8: close
        QByteArray payload;
    };
    // The next message the server sent (a long one comes in pieces: joined); nullopt when none came in time.
    std::optional<Frame> receiveFrame(int timeoutMs = 20000);
    // The next frame the server sent, decoded; empty when none came in time.
    QCborMap receive(int timeoutMs = 20000);
    // From now on at most this many bytes are taken from the network: the rest waits there.
    void stopReading() { m_socket.setReadBufferSize(1024); }
    void resumeReading() { m_socket.setReadBufferSize(0); }
    // Waits until the server closed or cut the connection; false when it stayed open.
    bool waitUntilClosed(int timeoutMs);
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QSslSocket &socket() { return m_socket; }

private:
    QUrl m_url;
    QHostAddress m_from;
    QSslSocket m_socket;
};

} // namespace servertest
