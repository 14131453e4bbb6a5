/*
 * Carries out a TLS connection, the WebSocket upgrade and the framing by hand on one socket.
 * open() goes as far as the asked stage, driven by the socket's signals, and bytes gather in one
 * buffer that first serves the upgrade answer and then the frames. Once upgraded, frames are cut
 * from that buffer and handed to the frame handler until reading is stopped.
 */
#include "raw_connection.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QCborValue>
#include <QRandomGenerator>
#include <QtEndian>

namespace load {

RawConnection::RawConnection(const QUrl &url, const QHostAddress &from, QObject *parent)
    : QObject(parent), m_url(url), m_from(from)
{
    m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(&m_socket, &QSslSocket::disconnected, this, &RawConnection::end);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &RawConnection::end);
    connect(&m_socket, &QIODevice::readyRead, this, [this] {
        if (!m_upgraded)
            readUpgradeAnswer();
        // Not an else: the read that completes the upgrade may already hold the first frames. The
        // `reached` callback may also have called stopReading() by now, so the flag is tested
        // afresh.
        if (m_upgraded && m_reading)
            readFrames();
    });
}

// Deleted with its flood: the closing is no end to report.
RawConnection::~RawConnection()
{
    disconnect(&m_socket, nullptr, this, nullptr);
}

void RawConnection::open(Stage until, std::function<void()> reached, std::function<void()> ended)
{
    m_until = until;
    m_reached = std::move(reached);
    m_endedHandler = std::move(ended);
    if (!m_socket.bind(m_from)) {
        // Queued, so that `ended` does not run while the caller is still inside open().
        QMetaObject::invokeMethod(this, &RawConnection::end, Qt::QueuedConnection);
        return;
    }
    connect(&m_socket, &QSslSocket::encrypted, this, [this] {
        // For this stage the connection is left idle after the handshake, and what follows is up
        // to the caller's write().
        if (m_until == Stage::Handshake) {
            m_reached();
            return;
        }
        m_socket.write("GET / HTTP/1.1\r\nHost: " + m_url.host().toLatin1() + ':' + QByteArray::number(m_url.port())
                       + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                         "Sec-WebSocket-Version: 13\r\n\r\n");
    });
    m_socket.connectToHostEncrypted(m_url.host(), quint16(m_url.port()));
}

void RawConnection::readUpgradeAnswer()
{
    m_received += m_socket.readAll();
    // The answer may come in pieces; they gather here until the blank line that ends the headers.
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    if (!m_received.startsWith("HTTP/1.1 101")) {
        // Aborting an established connection raises disconnected, which leads to end() and so to
        // the caller's `ended`.
        m_socket.abort();
        return;
    }
    // Only the headers go; bytes after them belong to the first frames and stay for readFrames().
    m_received.remove(0, end + 4);
    m_upgraded = true;
    m_reached();
}

void RawConnection::sendHello()
{
    QCborMap hello;
    hello.insert(QLatin1String("version"), docdb::wire::protocolVersion);
    send(1, QStringLiteral("hello"), hello);
}

void RawConnection::openResumed(const QString &secret, std::function<void()> resumed, std::function<void()> ended)
{
    // Takes the place of a handler set earlier with onFrame(). Request 2 is the "resume" sent
    // below, right behind "hello" without waiting for its answer; an error answer to it runs
    // `resumed` as well.
    onFrame([resumed = std::move(resumed)](const QCborMap &frame) {
        if (frame.value(QLatin1String("id")).toInteger() == 2)
            resumed();
    });
    open(
        Stage::Upgrade,
        [this, secret] {
            sendHello();
            QCborMap resume;
            resume.insert(QLatin1String("secret"), secret);
            send(2, QStringLiteral("resume"), resume);
        },
        std::move(ended));
}

void RawConnection::send(qint64 id, const QString &op, QCborMap arguments)
{
    arguments.insert(QLatin1String("id"), id);
    arguments.insert(QLatin1String("op"), op);
    const QByteArray payload = docdb::wire::toFrame(arguments);
    QByteArray frame;
    // A final binary frame. The next byte carries the mask bit and the length: 100 bytes give
    // 0xE4, while 300 give 0xFE followed by 0x01 0x2C. The two-byte form reaches up to 65535
    // bytes.
    frame.append(char(0x82));
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else {
        frame.append(char(0x80 | 126));
        char length[2];
        qToBigEndian(quint16(payload.size()), length);
        frame.append(length, 2);
    }
    // WebSocket clients must mask what they send: a fresh four-byte mask goes ahead of the payload
    // and is applied to it in turn.
    char mask[4];
    qToBigEndian(QRandomGenerator::global()->generate(), mask);
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ mask[i % 4]));
    m_socket.write(frame);
}

void RawConnection::stopReading()
{
    // Both steps are needed: with the flag off nobody empties the socket's buffer, and with the
    // buffer limited the socket stops taking more from the network once it is full.
    m_reading = false;
    m_socket.setReadBufferSize(1024);
}

// Server frames are unmasked; control frames (ping, close) and the pieces of a long message
// (none of the frames read here is one) are passed over.
void RawConnection::readFrames()
{
    m_received += m_socket.readAll();
    // One read may hold several frames or part of one. An incomplete frame stays in the buffer,
    // and the next read starts again at its header: a payload of 300 bytes needs 304 in all.
    while (m_received.size() >= 2) {
        const quint8 opcode = quint8(m_received[0]) & 0x0f;
        const bool whole = quint8(m_received[0]) & 0x80;
        quint64 length = quint8(m_received[1]) & 0x7f;
        qsizetype head = 2;
        if (length == 126) {
            if (m_received.size() < 4)
                return;
            length = qFromBigEndian<quint16>(m_received.constData() + 2);
            head = 4;
        } else if (length == 127) {
            if (m_received.size() < 10)
                return;
            length = qFromBigEndian<quint64>(m_received.constData() + 2);
            head = 10;
        }
        // The head is subtracted from the size instead of added to the length, so a huge announced
        // length cannot overflow; the checks above ensure the head is there.
        if (quint64(m_received.size() - head) < length)
            return;
        const QByteArray payload = m_received.mid(head, qsizetype(length));
        m_received.remove(0, head + qsizetype(length));
        if (opcode == 0x2 && whole && m_frame)
            m_frame(QCborValue::fromCbor(payload).toMap());
    }
}

void RawConnection::end()
{
    // An error and the disconnect after it both arrive here; the flag lets `ended` run once.
    if (m_ended)
        return;
    m_ended = true;
    if (m_endedHandler)
        m_endedHandler();
}

} // namespace load
