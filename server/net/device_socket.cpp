#include "device_socket.h"

#include <QSet>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <iterator>

namespace server::net {

DeviceSocket::DeviceSocket(QWebSocket *socket, QTcpSocket *transport)
    : m_socket(socket), m_transport(transport), m_peerAddress(socket->peerAddress())
{
    // The WebSocket does not hold its connection as a child: both are held here, the
    // WebSocket first (it goes first).
    m_socket->setParent(this);
    if (transport)
        transport->setParent(this);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &message) { tell(Kept::Kind::Binary, message); });
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this] { tell(Kept::Kind::Text, {}); });
    connect(m_socket, &QWebSocket::bytesWritten, this, &DeviceSocket::written);
    connect(m_socket, &QWebSocket::disconnected, this, [this] { tell(Kept::Kind::Disconnected, {}); });
}

DeviceSocket::~DeviceSocket()
{
    // Whatever it still held goes with it.
    if (m_total)
        m_total->fetch_sub(m_unwritten.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void DeviceSocket::tell(Kept::Kind kind, const QByteArray &message)
{
    if (!m_opened || m_held) {
        m_keptBytes += message.size();
        m_kept.push_back({kind, message});
        // Nobody reads them yet: a device that sends this much before then is cut, and what
        // it sent goes (its end stays to be told).
        if (m_keptBytes > maxKeptBytes || (m_opened && m_kept.size() > maxHeldMessages)) {
            m_kept.clear();
            m_keptBytes = 0;
            // Once opened, its end is told at once rather than after the pause.
            m_held = false;
            m_socket->abort();
        }
        return;
    }
    switch (kind) {
    case Kept::Kind::Binary:
        emit binaryReceived(message);
        break;
    case Kept::Kind::Text:
        emit textReceived();
        break;
    case Kept::Kind::Disconnected:
        emit disconnected();
        break;
    }
}

void DeviceSocket::tellKept()
{
    m_opened = true;
    std::vector<Kept> kept;
    kept.swap(m_kept);
    m_keptBytes = 0;
    for (const Kept &news : kept)
        tell(news.kind, news.message);
}

void DeviceSocket::hold()
{
    // A hold asked while one runs lasts its own pause from now.
    if (!m_holdEnd) {
        m_holdEnd = new QTimer(this);
        m_holdEnd->setSingleShot(true);
        connect(m_holdEnd, &QTimer::timeout, this, [this] {
            m_held = false;
            tellKept();
        });
    }
    m_held = true;
    m_holdEnd->start(std::chrono::milliseconds(m_holdMs.load(std::memory_order_relaxed)));
}

void DeviceSocket::carryTo(QThread *thread, SocketOutbox &outbox)
{
    moveToThread(thread);
    m_outbox = &outbox;
}

void DeviceSocket::open()
{
    hand(Operation::Open, {}, {});
}

void DeviceSocket::count(qint64 bytes)
{
    m_unwritten.fetch_add(bytes, std::memory_order_relaxed);
    if (m_total)
        m_total->fetch_add(bytes, std::memory_order_relaxed);
}

void DeviceSocket::send(const QByteArray &frame)
{
    count(frame.size());
    hand(Operation::Send, frame, {});
}

void DeviceSocket::send(const QByteArrayList &parts)
{
    qsizetype bytes = 0;
    for (const QByteArray &part : parts)
        bytes += part.size();
    if (!m_outbox || bytes < SocketOutbox::largeFrameBytes) {
        send(parts.join());
        return;
    }
    count(bytes);
    m_outbox->put(this, parts, bytes);
}

void DeviceSocket::close(const QString &reason)
{
    count(2 + reason.toUtf8().size());
    hand(Operation::Close, {}, reason);
}

void DeviceSocket::abort()
{
    hand(Operation::Abort, {}, {});
}

void DeviceSocket::holdReading(std::chrono::milliseconds pause)
{
    m_holdMs.store(pause.count(), std::memory_order_relaxed);
    hand(Operation::Hold, {}, {});
}

void DeviceSocket::release()
{
    hand(Operation::Delete, {}, {});
}

void DeviceSocket::hand(Operation operation, const QByteArray &frame, const QString &reason)
{
    if (m_outbox)
        m_outbox->put(this, operation, frame, reason);
    else
        apply(operation, frame, reason);
}

void DeviceSocket::apply(Operation operation, const QByteArray &frame, const QString &reason)
{
    if (operation == Operation::Delete) {
        delete this;
        return;
    }
    if (operation == Operation::Open) {
        tellKept();
        return;
    }
    if (operation == Operation::Abort) {
        m_socket->abort();
        return;
    }
    if (operation == Operation::Hold) {
        hold();
        return;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (operation == Operation::Send)
        m_socket->sendBinaryMessage(frame);
    else
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, reason);
    // Written now rather than on the next pass of the event loop.
    m_socket->flush();
}

qsizetype DeviceSocket::writePart(const QByteArrayList &parts, qsizetype from, qsizetype most)
{
    qsizetype total = 0;
    for (const QByteArray &part : parts)
        total += part.size();
    const qsizetype left = total - from;
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return left;
    if (!m_transport) {
        apply(Operation::Send, parts.join().sliced(from), {});
        return left;
    }
    // The part holding `from`; a WebSocket frame never spans two of them.
    qsizetype at = from;
    auto part = parts.cbegin();
    while (at >= part->size()) {
        at -= part->size();
        ++part;
    }
    // A binary message in frames (RFC 6455 5.4): the first says binary, the others continue
    // it, the last has FIN. Server frames are not masked. Only our own writes go to this
    // connection, in order, so no other message comes between the parts (a pong may: control
    // frames are allowed there).
    const qsizetype bytes = std::min(most, part->size() - at);
    const bool last = bytes == left;
    QByteArray head;
    head.append(char((last ? 0x80 : 0x00) | (from == 0 ? 0x2 : 0x0)));
    if (bytes < 126) {
        head.append(char(bytes));
    } else if (bytes <= 0xFFFF) {
        head.append(char(126));
        head.append(char((bytes >> 8) & 0xFF));
        head.append(char(bytes & 0xFF));
    } else {
        head.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            head.append(char((quint64(bytes) >> shift) & 0xFF));
    }
    m_transport->write(head);
    m_transport->write(part->constData() + at, bytes);
    m_transport->flush();
    return bytes;
}

void DeviceSocket::written(qint64 bytes)
{
    qint64 now = m_unwritten.load(std::memory_order_relaxed);
    qint64 next = 0;
    do {
        next = std::max<qint64>(0, now - bytes);
    } while (!m_unwritten.compare_exchange_weak(now, next, std::memory_order_relaxed));
    if (m_total)
        m_total->fetch_sub(now - next, std::memory_order_relaxed);
    drainedTo();
}

void DeviceSocket::notifyWhenDrained(qint64 bytes)
{
    m_drainedAt.store(bytes);
    // Drained meanwhile: no write may come to say so.
    drainedTo();
}

void DeviceSocket::drainedTo()
{
    qint64 limit = m_drainedAt.load();
    if (limit >= 0 && m_unwritten.load(std::memory_order_relaxed) <= limit && m_drainedAt.compare_exchange_strong(limit, -1))
        emit drained();
}

void SocketOutbox::put(DeviceSocket *socket, DeviceSocket::Operation operation, const QByteArray &frame,
                       const QString &reason)
{
    if (operation == DeviceSocket::Operation::Send && frame.size() >= largeFrameBytes)
        add({socket, operation, {}, {}, {frame}, frame.size()});
    else
        add({socket, operation, frame, reason, {}, frame.size()});
}

void SocketOutbox::put(DeviceSocket *socket, const QByteArrayList &parts, qsizetype bytes)
{
    add({socket, DeviceSocket::Operation::Send, {}, {}, parts, bytes});
}

void SocketOutbox::add(Entry entry)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
    if (SocketHandoverBatch *batch = SocketHandoverBatch::t_open) {
        if (!m_inBatch) {
            m_inBatch = true;
            batch->m_outboxes.push_back(this);
        }
        return;
    }
    postDelivery();
}

void SocketOutbox::postDelivery()
{
    if (m_deliveryPosted || m_entries.empty())
        return;
    m_deliveryPosted = true;
    QMetaObject::invokeMethod(this, [this] { deliver(Pass::Bounded); }, Qt::QueuedConnection);
}

void SocketOutbox::deliverNow()
{
    if (thread() == QThread::currentThread())
        deliver(Pass::Whole);
    else
        QMetaObject::invokeMethod(this, [this] { deliver(Pass::Whole); }, Qt::BlockingQueuedConnection);
}

void SocketOutbox::deliver(Pass pass)
{
    std::vector<Entry> entries;
    {
        std::lock_guard lock(m_mutex);
        entries.swap(m_entries);
        m_deliveryPosted = false;
    }
    // Beyond a pass's share of large frames, the others wait for the next pass, with what comes
    // after them on their socket: the frames of the other sockets go now, and those handed over
    // meanwhile come next, not behind every large frame of the devices that are behind.
    std::vector<Entry> later;
    QSet<const DeviceSocket *> waiting;
    qint64 largeBytes = 0;
    const auto putOff = [&](Entry &entry) {
        waiting.insert(entry.socket);
        later.push_back(std::move(entry));
    };
    for (Entry &entry : entries) {
        const bool large = !entry.parts.isEmpty();
        const bool socketWaits = waiting.contains(entry.socket);
        if (pass == Pass::Bounded && (socketWaits || (large && largeBytes >= passLargeBytes))) {
            putOff(entry);
            continue;
        }
        if (!large) {
            entry.socket->apply(entry.operation, entry.frame, entry.reason);
            continue;
        }
        do {
            const qsizetype most = pass == Pass::Whole ? partBytes : std::min<qint64>(partBytes, passLargeBytes - largeBytes);
            const qsizetype taken = entry.socket->writePart(entry.parts, entry.written, most);
            entry.written += taken;
            largeBytes += taken;
        } while (entry.written < entry.bytes && (pass == Pass::Whole || largeBytes < passLargeBytes));
        if (entry.written < entry.bytes)
            putOff(entry);
    }
    std::lock_guard lock(m_mutex);
    m_largestPass = std::max(m_largestPass, largeBytes);
    if (later.empty())
        return;
    m_deferred += qsizetype(later.size());
    m_entries.insert(m_entries.begin(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
    postDelivery();
}

thread_local SocketHandoverBatch *SocketHandoverBatch::t_open = nullptr;

SocketHandoverBatch::SocketHandoverBatch() : m_outermost(t_open == nullptr)
{
    if (m_outermost)
        t_open = this;
}

SocketHandoverBatch::~SocketHandoverBatch()
{
    if (!m_outermost)
        return;
    t_open = nullptr;
    for (SocketOutbox *outbox : m_outboxes) {
        std::lock_guard lock(outbox->m_mutex);
        outbox->m_inBatch = false;
        outbox->postDelivery();
    }
}

} // namespace server::net
