#pragma once

#include "flood.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

namespace load {

// Every connection one address may hold, made with the TLS handshake and then silent, or
// with half an upgrade request; each one the server ends is made again. Meanwhile a device
// from the same address tries to connect and say hello once a second: how long it waits
// for a place is the figure.
class SilentConnectionsFlood : public Flood {
public:
    SilentConnectionsFlood(QUrl url, int connections, int address);
    void start() override;
    QString tally() const override;

private:
    void openOne(int index);
    void probe();

    QUrl m_url;
    int m_connections;
    int m_address;
    QTimer m_probing;
    QElapsedTimer m_since;
    int m_silent = 0;
    int m_mostSilent = 0;
    qint64 m_ended = 0;
    qint64 m_probes = 0;
    qint64 m_served = 0;
    qint64 m_lastServedMs = 0;
    qint64 m_longestRefusedMs = 0;
    bool m_probeUnderWay = false;
};

} // namespace load
