/*
 * Waits on its own thread for PostgreSQL notifications and tells the callback what kind of event
 * came. The thread runs from construction to destruction: it connects, listens, rings Connected,
 * then sleeps on two descriptors, the connection's socket and an eventfd that the destructor
 * writes to. A broken connection rings Lost and is replaced.
 */
#include "pg_notification_listener.h"

#include "pg_connection.h"

#include <libpq-fe.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace docdb {

PgNotificationListener::PgNotificationListener(QByteArray connectionString, QByteArray channel, Callback callback)
    : m_connectionString(std::move(connectionString)), m_channel(std::move(channel)), m_callback(std::move(callback))
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started last, since run() polls m_wakeFd. The callback may run before the constructor
    // returns.
    m_thread = std::thread([this] { run(); });
}

PgNotificationListener::~PgNotificationListener()
{
    // Set before the write, so that the woken thread sees it. Nothing reads the eventfd, so it
    // stays ready for a later poll as well.
    m_stop = true;
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    ::close(m_wakeFd);
}

bool PgNotificationListener::pause(int ms)
{
    pollfd fd{m_wakeFd, POLLIN, 0};
    ::poll(&fd, 1, ms);
    return !m_stop;
}

void PgNotificationListener::run()
{
    int backoffMs = 100;
    while (!m_stop) {
        PGconn *conn = PgConnection::open(m_connectionString, "orvanel-listen");
        bool listening = false;
        if (PQstatus(conn) == CONNECTION_OK) {
            // LISTEN takes no bound parameter, so the channel name is quoted into the text.
            char *quoted = PQescapeIdentifier(conn, m_channel.constData(), size_t(m_channel.size()));
            if (quoted) {
                PGresult *result = PQexec(conn, QByteArray("LISTEN ").append(quoted).constData());
                listening = PQresultStatus(result) == PGRES_COMMAND_OK;
                PQclear(result);
                PQfreemem(quoted);
            }
        }
        if (!listening) {
            PQfinish(conn);
            // Every failed attempt rings, not only the first: the store's own connection
            // may have answered a probe just before it was cut too, and only a later probe
            // finds it gone.
            m_callback(Event::Lost);
            if (!pause(backoffMs))
                return;
            // The pauses run 100, 200, 400, 800, 1600, 3200 and then 5000 ms, as 6400 is cut to
            // the cap.
            backoffMs = std::min(backoffMs * 2, 5000);
            continue;
        }
        backoffMs = 100;
        // Whatever happened while we were away is read again by the store.
        m_callback(Event::Connected);
        while (!m_stop) {
            pollfd fds[2] = {{PQsocket(conn), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (m_stop)
                break;
            if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK)
                break;
            bool notified = false;
            // Notifications that came together ring once: five waiting here give one Notified.
            while (PGnotify *notify = PQnotifies(conn)) {
                notified = true;
                PQfreemem(notify);
            }
            if (notified)
                m_callback(Event::Notified);
        }
        PQfinish(conn);
        if (m_stop)
            return;
        m_callback(Event::Lost);
    }
}

} // namespace docdb
