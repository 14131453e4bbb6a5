#include "raw_device.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QCborValue>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QtEndian>

namespace servertest {

RawDevice::RawDevice(const QUrl &url, const QHostAddress &from) : m_url(url), m_from(from)
{
    m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
}

bool RawDevice::connectSocket(int timeoutMs)
{
    if (!m_from.isNull() && !m_socket.bind(m_from))
        return false;
    const bool secure = m_url.scheme() == QLatin1String("wss");
    if (secure)
        m_socket.connectToHostEncrypted(m_url.host(), quint16(m_url.port()));
    else
        m_socket.connectToHost(m_url.host(), quint16(m_url.port()));
    return secure ? m_socket.waitForEncrypted(timeoutMs) : m_socket.waitForConnected(timeoutMs);
}

bool RawDevice::upgrade(int timeoutMs)
{
    sendUpgradeRequest();
    return readUpgradeAnswer(timeoutMs);
}

void RawDevice::sendUpgradeRequest()
{
    const QByteArray request = "GET / HTTP/1.1\r\nHost: " + m_url.host().toLatin1() + ':'
        + QByteArray::number(m_url.port())
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
          "Sec-WebSocket-Version: 13\r\n\r\n";
    m_socket.write(request);
    m_socket.flush();
}

bool RawDevice::waitForUpgradeAnswer(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket.bytesAvailable() == 0 && !deadline.hasExpired() && m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return m_socket.bytesAvailable() > 0;
}

bool RawDevice::readUpgradeAnswer(int timeoutMs)
{
    QByteArray answer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!answer.contains("\r\n\r\n") && !deadline.hasExpired() && m_socket.state() == QAbstractSocket::ConnectedState) {
        if (m_socket.bytesAvailable() == 0)
            m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        // Byte by byte: nothing of the first frames after the answer is taken.
        char c = 0;
        while (!answer.contains("\r\n\r\n") && m_socket.getChar(&c))
            answer.append(c);
    }
    return answer.startsWith("HTTP/1.1 101");
}

void RawDevice::send(qint64 id, const QString &op, QCborMap arguments)
{
    arguments.insert(QLatin1String("id"), id);
    arguments.insert(QLatin1String("op"), op);
    const QByteArray payload = docdb::wire::toFrame(arguments);
    QByteArray frame;
    frame.append(char(0x82));
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else if (payload.size() < 65536) {
        frame.append(char(0x80 | 126));
        char length[2];
        qToBigEndian(quint16(payload.size()), length);
        frame.append(length, 2);
    } else {
        frame.append(char(0x80 | 127));
        char length[8];
        qToBigEndian(quint64(payload.size()), length);
        frame.append(length, 8);
    }
    const quint32 maskValue = QRandomGenerator::global()->generate();
    char mask[4];
    qToBigEndian(maskValue, mask);
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ mask[i % 4]));
    m_socket.write(frame);
    m_socket.flush();
}

std::optional<RawDevice::Frame> RawDevice::receiveFrame(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto take = [&](qint64 size) {
        while (m_socket.bytesAvailable() < size && !deadline.hasExpired()
               && m_socket.state() == QAbstractSocket::ConnectedState)
            m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        return m_socket.bytesAvailable() >= size ? m_socket.read(size) : QByteArray();
    };
    // Server frames are unmasked; a long message comes in pieces (continuation frames).
    Frame message;
    for (bool first = true;; first = false) {
        const QByteArray head = take(2);
        if (head.size() < 2)
            return std::nullopt;
        quint64 length = quint8(head[1]) & 0x7f;
        if (length == 126)
            length = qFromBigEndian<quint16>(take(2).constData());
        else if (length == 127)
            length = qFromBigEndian<quint64>(take(8).constData());
        const QByteArray payload = take(qint64(length));
        if (payload.size() != qint64(length))
            return std::nullopt;
        if (first)
            message.opcode = quint8(head[0]) & 0x0f;
        message.payload += payload;
        if (quint8(head[0]) & 0x80)
            return message;
    }
}

QCborMap RawDevice::receive(int timeoutMs)
{
    const std::optional<Frame> frame = receiveFrame(timeoutMs);
    return frame ? QCborValue::fromCbor(frame->payload).toMap() : QCborMap();
}

bool RawDevice::waitUntilClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        m_socket.readAll();
        m_socket.waitForDisconnected(int(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime()))));
    }
    return m_socket.state() == QAbstractSocket::UnconnectedState;
}

} // namespace servertest
