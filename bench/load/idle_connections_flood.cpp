#include "idle_connections_flood.h"

#include "raw_connection.h"

namespace load {

namespace {
// Opened a few at a time: this measures connections held, not a flood of handshakes.
constexpr int openedPerTick = 5;
} // namespace

IdleConnectionsFlood::IdleConnectionsFlood(QUrl url, int connections, int perAddress, int firstAddress)
    : m_url(std::move(url)), m_connections(connections), m_perAddress(perAddress), m_firstAddress(firstAddress)
{
    m_opening.setInterval(10);
    connect(&m_opening, &QTimer::timeout, this, &IdleConnectionsFlood::openDue);
}

void IdleConnectionsFlood::start()
{
    m_opening.start();
}

void IdleConnectionsFlood::openDue()
{
    for (int i = 0; i < openedPerTick && m_started < m_connections; ++i, ++m_started) {
        auto *connection = new RawConnection(m_url, loopbackAddress(m_firstAddress + m_started / m_perAddress), this);
        auto upgraded = std::make_shared<bool>(false);
        connection->open(
            RawConnection::Stage::Upgrade,
            [this, upgraded] {
                *upgraded = true;
                m_mostOpen = std::max(m_mostOpen, ++m_open);
            },
            [this, connection, upgraded] {
                if (*upgraded)
                    --m_open;
                ++m_ended;
                connection->deleteLater();
            });
    }
    if (m_started == m_connections)
        m_opening.stop();
}

QString IdleConnectionsFlood::tally() const
{
    return QStringLiteral("%1 connections opened, at most %2 upgraded and silent at once, %3 ended by the server")
        .arg(m_started)
        .arg(m_mostOpen)
        .arg(m_ended);
}

} // namespace load
