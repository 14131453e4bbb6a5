#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>
#include <thread>

namespace docdb {

// A connection of its own that LISTENs on one channel, on its own thread.
// The notification is a doorbell only: the callback learns that something
// changed (or that the connection came back or went away), never what.
// Reconnects by itself with a growing pause (0.1 s doubling up to 5 s).
class PgNotificationListener {
public:
    enum class Event { Notified, Connected, Lost };
    // Called on the listener's own thread.
    using Callback = std::function<void(Event)>;

    PgNotificationListener(QByteArray connectionString, QByteArray channel, Callback callback);
    ~PgNotificationListener();
    PgNotificationListener(const PgNotificationListener &) = delete;
    PgNotificationListener &operator=(const PgNotificationListener &) = delete;

private:
    void run();
    // Sleeps up to ms unless woken for shutdown; false when stopping.
    bool pause(int ms);

    QByteArray m_connectionString;
    QByteArray m_channel;
    Callback m_callback;
    std::atomic<bool> m_stop{false};
    int m_wakeFd = -1;
    std::thread m_thread;
};

} // namespace docdb
