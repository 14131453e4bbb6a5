#pragma once

#include <QCborMap>
#include <QHostAddress>
#include <QObject>
#include <QSslSocket>
#include <QUrl>

#include <functional>

namespace load {

// A hostile device reduced to its socket: from a chosen loopback address, it makes the TLS
// handshake and the WebSocket upgrade by hand, then sends frames, and reads the answers or
// leaves them in the network. Event-driven: many of them share one thread.
class RawConnection : public QObject {
public:
    enum class Stage { Handshake, Upgrade };
    using FrameHandler = std::function<void(const QCborMap &frame)>;

    RawConnection(const QUrl &url, const QHostAddress &from, QObject *parent = nullptr);
    ~RawConnection() override;

    // Connects; `reached` runs once the given stage is over (the TLS handshake, or the
    // WebSocket upgrade too), `ended` when the connection closes or fails, however far it got.
    void open(Stage until, std::function<void()> reached, std::function<void()> ended);
    // Sends "hello" as request 1.
    void sendHello();
    // open() to the upgrade, then "hello" and the session `secret` resumed; `resumed` runs on
    // the answer to that.
    void openResumed(const QString &secret, std::function<void()> resumed, std::function<void()> ended);
    // Sends {"id", "op", ...arguments} as one masked binary frame.
    void send(qint64 id, const QString &op, QCborMap arguments = {});
    // Each frame the server sends, decoded (until stopReading()).
    void onFrame(FrameHandler handler) { m_frame = std::move(handler); }
    // From now on nearly nothing is taken from the network: the rest waits there.
    void stopReading();
    // Bytes as they are, without a frame around them (before the upgrade).
    void write(const QByteArray &bytes) { m_socket.write(bytes); }
    void abort() { m_socket.abort(); }

private:
    void readUpgradeAnswer();
    void readFrames();
    void end();

    QUrl m_url;
    QHostAddress m_from;
    QSslSocket m_socket;
    Stage m_until = Stage::Upgrade;
    bool m_upgraded = false;
    bool m_reading = true;
    bool m_ended = false;
    QByteArray m_received;
    std::function<void()> m_reached;
    std::function<void()> m_endedHandler;
    FrameHandler m_frame;
};

} // namespace load
