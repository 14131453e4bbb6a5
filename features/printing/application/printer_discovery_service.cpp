/*
 * Finds printers by trying to open a TCP connection to hosts 1 to 254 of the private /24 networks
 * that the device's own addresses belong to. A scan reads the addresses, reduces them to distinct
 * prefixes, then probes one batch of hosts after another, the next batch starting once the last
 * probe of the current one has ended. Findings are merged without duplicates and sorted. The
 * address source and the probe can be replaced through the constructor, so a scan can run without
 * a real network.
 */
#include "printer_discovery_service.h"

#include "features/printing/application/printer_tcp_connection.h"

#include "core/async/deferred.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSet>

#include <algorithm>
#include <vector>

namespace printing {

namespace {

const QList<int> candidatePorts{PrinterDiscoveryService::printingPort};
// On a /24 network 0 is the network itself and 255 the broadcast address, so neither is probed.
constexpr int lastHost = 254;

// 172.16 to 172.31 pass and 172.32 does not; 192 needs exactly 168 after it.
bool isPrivate(int first, int second)
{
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

} // namespace

PrinterDiscoveryService::PrinterDiscoveryService(std::shared_ptr<core::TimerFactory> timers, AddressSource addresses,
                                                 Probe probe)
    : m_timers(timers ? std::move(timers) : std::make_shared<core::SystemTimerFactory>()),
      m_addresses(addresses ? std::move(addresses) : AddressSource(&PrinterDiscoveryService::systemInterfaceAddresses)),
      m_probe(std::move(probe))
{
    if (!m_probe) {
        // Captures the timer factory's pointer rather than `this`, so the probe holds by itself
        // what it uses.
        m_probe = [timers = m_timers](QString ip, int port) {
            return tcpProbe(timers, std::move(ip), port, connectTimeout);
        };
    }
}

QStringList PrinterDiscoveryService::systemInterfaceAddresses()
{
    QStringList addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || address.isLinkLocal())
            continue;
        addresses.append(address.toString());
    }
    return addresses;
}

QStringList PrinterDiscoveryService::detectPrivatePrefixes(const QStringList &addresses)
{
    QSet<QString> prefixes;
    for (const QString &address : addresses) {
        const QStringList parts = address.split(QLatin1Char('.'));
        if (parts.size() != 4)
            continue;
        bool ok[3] = {false, false, false};
        const int numbers[3] = {parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2])};
        if (!ok[0] || !ok[1] || !ok[2] || !isPrivate(numbers[0], numbers[1]))
            continue;
        prefixes.insert(QStringLiteral("%1.%2.%3").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]));
    }
    QStringList sorted(prefixes.cbegin(), prefixes.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QString PrinterDiscoveryService::ipToSortable(const QString &ip)
{
    QStringList parts;
    for (const QString &part : ip.split(QLatin1Char('.'))) {
        bool ok = false;
        const int number = part.toInt(&ok);
        parts.append(ok ? QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) : QStringLiteral("000"));
    }
    return parts.join(QLatin1Char('.'));
}

QCoro::Task<bool> PrinterDiscoveryService::tcpProbe(std::shared_ptr<core::TimerFactory> timers, QString ip, int port,
                                                    std::chrono::milliseconds timeout)
{
    PrinterTcpConnection connection(*timers);
    auto opening = connection.open(QHostAddress(ip), quint16(port), std::nullopt, timeout);
    // The answer is the failure, if any: an empty optional means that the connection opened.
    const std::optional<QString> failure = co_await opening;
    co_return !failure.has_value();
}

QCoro::Task<std::optional<DiscoveredPrinterDevice>> PrinterDiscoveryService::probeIp(QString ip, QString prefix)
{
    for (int port : candidatePorts) {
        auto probing = m_probe(ip, port);
        if (co_await probing)
            co_return DiscoveredPrinterDevice{ip, port, prefix};
    }
    co_return std::nullopt;
}

QCoro::Task<QList<std::optional<DiscoveredPrinterDevice>>> PrinterDiscoveryService::probeBatch(QString prefix,
                                                                                               int firstHost,
                                                                                               int lastHostOfBatch)
{
    struct Batch {
        QList<std::optional<DiscoveredPrinterDevice>> findings;
        int remaining = 0;
        core::Deferred<void> done;
    };
    auto batch = std::make_shared<Batch>();
    batch->findings.resize(lastHostOfBatch - firstHost + 1);
    // Set to the full size before the first probe starts; counted up one by one, a probe ending at
    // once could bring it to zero and finish the batch early.
    batch->remaining = int(batch->findings.size());
    // Everything comes in as parameters, which a coroutine copies into its frame; captures would
    // stay in the lambda object. `self` is a bare pointer, so the service must outlive the scan.
    auto runOne = [](PrinterDiscoveryService *self, std::shared_ptr<Batch> into, int index, QString ip,
                     QString prefix) -> QCoro::Task<void> {
        try {
            auto probing = self->probeIp(std::move(ip), std::move(prefix));
            into->findings[index] = co_await probing;
        } catch (...) {
            // An unreachable host is not an error of the scan.
        }
        // Reached after an exception too: a host left uncounted would keep the batch waiting
        // forever.
        if (--into->remaining == 0)
            into->done.setValue();
    };
    std::vector<QCoro::Task<void>> running;
    running.reserve(batch->findings.size());
    // A QCoro task starts when called, so the probes of a batch run side by side. In the batch 33
    // to 64, host 40 fills slot 7.
    for (int host = firstHost; host <= lastHostOfBatch; ++host)
        running.push_back(runOne(this, batch, host - firstHost, prefix + QLatin1Char('.') + QString::number(host), prefix));
    co_await batch->done;
    co_return batch->findings;
}

QCoro::Task<QList<DiscoveredPrinterDevice>> PrinterDiscoveryService::scanLanPrinters()
{
    const QStringList prefixes = detectPrivatePrefixes(m_addresses());
    QList<DiscoveredPrinterDevice> found;
    QSet<QString> seen;
    for (const QString &prefix : prefixes) {
        // Batches start at 1, 33, 65 and so on up to 225; the last one is cut to 225 to 254, 30
        // hosts.
        for (int first = 1; first <= lastHost; first += maxProbesAtOnce) {
            auto probing = probeBatch(prefix, first, std::min(first + maxProbesAtOnce - 1, lastHost));
            const auto findings = co_await probing;
            for (const auto &finding : findings) {
                if (!finding)
                    continue;
                const QString key = finding->ip + QLatin1Char(':') + QString::number(finding->port);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                found.append(*finding);
            }
        }
    }
    // Prefixes compare as texts, so 192.168.10 comes before 192.168.2; within one prefix the
    // padded form puts host 9 before host 10.
    std::sort(found.begin(), found.end(), [](const DiscoveredPrinterDevice &a, const DiscoveredPrinterDevice &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return ipToSortable(a.ip) < ipToSortable(b.ip);
    });
    co_return found;
}

} // namespace printing
