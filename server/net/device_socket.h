#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

class QTcpSocket;
class QTimer;
class QThread;
class QWebSocket;

namespace server::net {

class SocketOutbox;

// A device's WebSocket, carried by a connection thread once moved there: the writes (and
// their encryption) and the socket notifications of thousands of devices are spread over a
// few threads, the main thread only hands frames over. The session talks to it through the
// calls below, applied in the order made; the socket's own news comes back as queued signals,
// from open() on (what came before is kept until then, and told first). The session ends it
// with release(), its last call.
class DeviceSocket : public QObject {
    Q_OBJECT

public:
    // Takes `socket` and the connection under it over.
    DeviceSocket(QWebSocket *socket, QTcpSocket *transport);
    ~DeviceSocket() override;

    // Its unwritten bytes count in `total` too (the server's, of all connections) from now on,
    // until it goes. Before the first send.
    void countUnwrittenIn(std::atomic<qint64> &total) { m_total = &total; }

    // To that thread, with the socket, from the thread it is on; from then on the calls go
    // through the thread's outbox.
    void carryTo(QThread *thread, SocketOutbox &outbox);

    // Its signals are connected: what the device sent and the end of the connection, kept
    // until now, come first, then the rest as it comes.
    void open();
    // Each frame is written to the network at once: the device waits for it.
    void send(const QByteArray &frame);
    // One frame made of these parts in order, written from them as they are: a push shares its
    // documents' bytes with every other listener's rather than copying them into a frame.
    void send(const QByteArrayList &parts);
    // A close frame with a normal code.
    void close(const QString &reason);
    void abort();
    // Deletes it (and the socket) after the calls made before.
    void release();
    // What the device sends from now on is kept on the connection thread for `pause`, then
    // told; beyond maxHeldMessages kept meanwhile, the connection is cut. A device refused for
    // its rate so costs the main thread nothing while it waits.
    void holdReading(std::chrono::milliseconds pause);

    // Bytes of the frames handed over and not yet seen written to the network (the socket's
    // own count misses what waits encrypted). Counted in frame bytes and seen written in
    // network bytes (with the frame heads, and the TLS records' over the encrypted
    // transport): never below nothing. Any thread.
    qint64 unwrittenBytes() const { return m_unwritten.load(std::memory_order_relaxed); }
    // drained() once unwrittenBytes() is at most `bytes`, now or later (once per call).
    void notifyWhenDrained(qint64 bytes);

    // As the connection came in (readable from any thread).
    const QHostAddress &peerAddress() const { return m_peerAddress; }

    // Bytes of messages kept before open() beyond which the connection is cut.
    static constexpr qint64 maxKeptBytes = 64 * 1024 * 1024;
    // Messages kept while reading is held beyond which the connection is cut: a device that
    // waits for its answers sends one, a few more are requests sent ahead.
    static constexpr std::size_t maxHeldMessages = 64;

    enum class Operation { Open, Send, Close, Abort, Hold, Delete };
    // On the socket's thread.
    void apply(Operation operation, const QByteArray &frame, const QString &reason);
    // Writes the part of `frame` from `from`, at most `most` bytes, as one WebSocket frame of
    // the message (the first of it, or a continuation; the last ends it), on the socket's
    // thread. Returns the bytes taken: all that is left when the socket cannot be written in
    // parts (the whole message at once) or is gone.
    qsizetype writePart(const QByteArrayList &parts, qsizetype from, qsizetype most);

signals:
    void binaryReceived(const QByteArray &message);
    void textReceived();
    void drained();
    void disconnected();

private:
    // What the socket said before open().
    struct Kept {
        enum class Kind { Binary, Text, Disconnected } kind;
        QByteArray message;
    };

    void hand(Operation operation, const QByteArray &frame, const QString &reason);
    void count(qint64 bytes);
    void tell(Kept::Kind kind, const QByteArray &message);
    void tellKept();
    void hold();
    void written(qint64 bytes);
    void drainedTo();

    QWebSocket *m_socket;
    QTcpSocket *m_transport; // under the WebSocket; parts of a message are written to it
    bool m_opened = false;
    bool m_held = false;
    QTimer *m_holdEnd = nullptr; // made on the socket's thread, at the first hold
    std::atomic<qint64> m_holdMs{0}; // of the last holdReading(), read when it is applied
    std::vector<Kept> m_kept;
    qint64 m_keptBytes = 0;
    const QHostAddress m_peerAddress;
    SocketOutbox *m_outbox = nullptr;
    std::atomic<qint64> m_unwritten{0};
    std::atomic<qint64> *m_total = nullptr;
    std::atomic<qint64> m_drainedAt{-1}; // -1: nobody waits
};

// What the sessions hand to the sockets of one connection thread, taken there in one go.
// Lives on its thread.
class SocketOutbox : public QObject {
public:
    void put(DeviceSocket *socket, DeviceSocket::Operation operation, const QByteArray &frame, const QString &reason);
    // A large frame, in parts.
    void put(DeviceSocket *socket, const QByteArrayList &parts, qsizetype bytes);
    // Applies all that waits, on its thread; waits for it from any other.
    void deliverNow();
    // Frames of at least largeFrameBytes are written in parts of at most partBytes, and at most
    // passLargeBytes of them in one pass (at least one part); the rest of a frame, and what
    // follows it on its socket, waits for the next pass. Encrypting and copying a 1 MB frame
    // at once held the thread (and every other device on it) for a long time.
    static constexpr qsizetype largeFrameBytes = 64 * 1024;
    static constexpr qsizetype partBytes = 64 * 1024;
    static constexpr qint64 passLargeBytes = 256 * 1024;
    // Times an entry was put off to a later pass so far (any thread).
    qsizetype deferred()
    {
        std::lock_guard lock(m_mutex);
        return m_deferred;
    }
    // The most bytes of large frames written in one pass so far (any thread).
    qint64 largestPass()
    {
        std::lock_guard lock(m_mutex);
        return m_largestPass;
    }

private:
    friend class SocketHandoverBatch;
    struct Entry {
        DeviceSocket *socket;
        DeviceSocket::Operation operation;
        QByteArray frame;
        QString reason;
        QByteArrayList parts; // a large frame's, written a part at a time
        qsizetype bytes = 0;
        qsizetype written = 0;
    };
    void add(Entry entry);
    enum class Pass { Bounded, Whole };
    void deliver(Pass pass);
    void postDelivery();

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    bool m_deliveryPosted = false;
    bool m_inBatch = false;
    qsizetype m_deferred = 0;
    qint64 m_largestPass = 0;
};

// While one is alive on a thread, what is handed to the sockets from there waits, and each
// connection thread is woken once when the outermost ends: once per fan-out round, not once
// per device.
class SocketHandoverBatch {
public:
    SocketHandoverBatch();
    ~SocketHandoverBatch();
    SocketHandoverBatch(const SocketHandoverBatch &) = delete;
    SocketHandoverBatch &operator=(const SocketHandoverBatch &) = delete;

private:
    friend class SocketOutbox;
    static thread_local SocketHandoverBatch *t_open;
    bool m_outermost;
    std::vector<SocketOutbox *> m_outboxes;
};

} // namespace server::net
