/*
 * Spreads sockets over a fixed set of threads, each with an outbox living on it. The lanes do not
 * change between construction and destruction, so carry() needs only an atomic counter to be
 * called from several threads at once.
 */
#include "connection_threads.h"

#include "device_socket.h"

#include <QThread>

#include <algorithm>

namespace server::net {

ConnectionThreads::ConnectionThreads(int count)
{
    // At least one lane, since carry() takes a remainder by their number.
    for (int i = 0; i < std::max(1, count); ++i) {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("connexions-%1").arg(i));
        auto *outbox = new SocketOutbox;
        outbox->moveToThread(thread);
        thread->start();
        m_lanes.append({thread, outbox});
    }
}

ConnectionThreads::~ConnectionThreads()
{
    for (const Lane &lane : m_lanes) {
        // The sockets handed back for deletion (and their last frames) first.
        lane.outbox->deliverNow();
        lane.thread->quit();
        lane.thread->wait();
        delete lane.outbox;
        delete lane.thread;
    }
}

void ConnectionThreads::carry(DeviceSocket &socket)
{
    const Lane &lane = m_lanes[m_next.fetch_add(1, std::memory_order_relaxed) % m_lanes.size()];
    socket.carryTo(lane.thread, *lane.outbox);
}

} // namespace server::net
