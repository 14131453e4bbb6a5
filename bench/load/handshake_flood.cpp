#include "handshake_flood.h"

#include "raw_connection.h"

namespace load {

namespace {
// Handshakes the generator keeps open at once, whatever the server does with them.
constexpr int maxUnderWay = 256;
} // namespace

HandshakeFlood::HandshakeFlood(QUrl url, int perSecond, int addresses, int firstAddress)
    : m_url(std::move(url)), m_perSecond(perSecond), m_addresses(addresses), m_firstAddress(firstAddress)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(2);
    connect(&m_timer, &QTimer::timeout, this, &HandshakeFlood::startDue);
}

void HandshakeFlood::start()
{
    m_since.start();
    m_timer.start();
}

void HandshakeFlood::startDue()
{
    const qint64 due = m_since.elapsed() * m_perSecond / 1000;
    while (m_started < due && m_underWay < maxUnderWay) {
        auto *connection = new RawConnection(m_url, loopbackAddress(m_firstAddress + int(m_started % m_addresses)), this);
        ++m_started;
        ++m_underWay;
        auto made = std::make_shared<bool>(false);
        connection->open(
            RawConnection::Stage::Handshake,
            [this, connection, made] {
                *made = true;
                ++m_made;
                connection->abort();
            },
            [this, connection, made] {
                if (!*made)
                    ++m_failed;
                --m_underWay;
                connection->deleteLater();
            });
    }
}

QString HandshakeFlood::tally() const
{
    const double seconds = double(m_since.elapsed()) / 1000.0;
    return QStringLiteral("%1 handshakes made (%2/s), %3 refused or failed")
        .arg(m_made)
        .arg(seconds > 0 ? double(m_made) / seconds : 0.0, 0, 'f', 0)
        .arg(m_failed);
}

} // namespace load
