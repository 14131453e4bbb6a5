/*
 * Holds places on the server with connections that go quiet after the handshake, and measures what
 * that does to another device of the same address. Each held connection that ends is reopened
 * after half a second, so the pressure stays up. Beside them a timer starts one probe at a time,
 * and the times of the served probes, counted from start(), give the longest stretch without a
 * place.
 */
#include "silent_connections_flood.h"

#include "raw_connection.h"

namespace load {

SilentConnectionsFlood::SilentConnectionsFlood(QUrl url, int connections, int address)
    : m_url(std::move(url)), m_connections(connections), m_address(address)
{
    m_probing.setInterval(1000);
    connect(&m_probing, &QTimer::timeout, this, &SilentConnectionsFlood::probe);
}

void SilentConnectionsFlood::start()
{
    m_since.start();
    for (int i = 0; i < m_connections; ++i)
        openOne(i);
    // The first probe comes one interval later, after all the silent connections have begun to
    // open.
    m_probing.start();
}

void SilentConnectionsFlood::openOne(int index)
{
    auto *connection = new RawConnection(m_url, loopbackAddress(m_address), this);
    // Shared by both callbacks: a connection that closes before its handshake was never counted as
    // silent, so it must not lower m_silent or raise m_ended.
    auto held = std::make_shared<bool>(false);
    connection->open(
        RawConnection::Stage::Handshake,
        [this, connection, held, index] {
            // Half of them start an upgrade request and never finish it.
            if (index % 2)
                connection->write("GET / HTTP/1.1\r\nHost: " + m_url.host().toLatin1() + "\r\nUpgrade: websocket\r\n");
            *held = true;
            m_mostSilent = std::max(m_mostSilent, ++m_silent);
        },
        [this, connection, held, index] {
            if (*held) {
                --m_silent;
                ++m_ended;
            }
            connection->deleteLater();
            QTimer::singleShot(500, this, [this, index] { openOne(index); });
        });
}

// A device that really wants to work, from the flood's own address.
void SilentConnectionsFlood::probe()
{
    // A probe can last up to five seconds while the timer ticks every second, so ticks during a
    // probe are passed over and do not count as tries.
    if (m_probeUnderWay)
        return;
    m_probeUnderWay = true;
    ++m_probes;
    auto *device = new RawConnection(m_url, loopbackAddress(m_address), this);
    auto done = std::make_shared<bool>(false);
    const auto finish = [this, device, done](bool served) {
        // An answer, a close and the timeout can each end the probe; only the first one counts.
        if (*done)
            return;
        *done = true;
        m_probeUnderWay = false;
        const qint64 now = m_since.elapsed();
        if (served) {
            ++m_served;
            m_lastServedMs = now;
        }
        m_longestRefusedMs = std::max(m_longestRefusedMs, now - m_lastServedMs);
        device->deleteLater();
    };
    device->onFrame([finish](const QCborMap &frame) { finish(frame.contains(QLatin1String("ok"))); });
    device->open(RawConnection::Stage::Upgrade, [device] { device->sendHello(); }, [finish] { finish(false); });
    // With the device as context, the timer dies with it and cannot fire for a probe already
    // cleaned up.
    QTimer::singleShot(5000, device, [finish] { finish(false); });
}

QString SilentConnectionsFlood::tally() const
{
    // The stretch still running counts too: last served at 4000 ms and read at 9500 ms, the figure
    // is at least 5.5 s.
    return QStringLiteral("%1 connections of one address: at most %2 silent at once, %3 ended by the server; a device "
                          "of that address served %4 of %5 tries, longest without a place %6 s")
        .arg(m_connections)
        .arg(m_mostSilent)
        .arg(m_ended)
        .arg(m_served)
        .arg(m_probes)
        .arg(double(std::max(m_longestRefusedMs, m_since.elapsed() - m_lastServedMs)) / 1000.0, 0, 'f', 1);
}

} // namespace load
