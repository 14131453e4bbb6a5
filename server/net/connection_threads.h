#pragma once

#include <QList>

#include <atomic>

class QThread;

namespace server::net {

class DeviceSocket;
class SocketOutbox;

// The threads the devices' sockets are spread over, one after another as they connect.
class ConnectionThreads {
public:
    explicit ConnectionThreads(int count);
    // Waits for each thread to end, after it has applied what was handed to its sockets
    // (their deletion included).
    ~ConnectionThreads();
    ConnectionThreads(const ConnectionThreads &) = delete;
    ConnectionThreads &operator=(const ConnectionThreads &) = delete;

    // To the next thread, from the thread the socket is on (whichever it is).
    void carry(DeviceSocket &socket);

private:
    struct Lane {
        QThread *thread;
        SocketOutbox *outbox;
    };
    QList<Lane> m_lanes;
    std::atomic<qsizetype> m_next{0};
};

} // namespace server::net
