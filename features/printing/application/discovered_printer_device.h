#pragma once

#include <QString>

namespace printing {

// A host of a private network that accepted a connection on a printing port.
struct DiscoveredPrinterDevice {
    QString ip;
    int port = 9100;
    // The scanned network: the first three numbers of its addresses.
    QString prefix;

    QString suggestedName() const { return QStringLiteral("Imprimante LAN ") + ip; }

    friend bool operator==(const DiscoveredPrinterDevice &, const DiscoveredPrinterDevice &) = default;
};

} // namespace printing
