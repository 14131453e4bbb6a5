#pragma once

#include "features/printing/application/discovered_printer_device.h"

#include "core/time/timer_factory.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace printing {

// Looks for network printers on the private IPv4 /24 networks this device is attached
// to, and nowhere else: a host is kept when it accepts a connection on the raw printing
// port. Nothing is ever written to a host. Runs only when the user asks for it.
class PrinterDiscoveryService {
public:
    // The addresses of the device's interfaces, as dotted texts.
    using AddressSource = std::function<QStringList()>;
    // Whether a connection to ip:port opens within the time-out; closes it at once.
    using Probe = std::function<QCoro::Task<bool>(QString ip, int port)>;

    static constexpr int maxProbesAtOnce = 32;
    static constexpr std::chrono::milliseconds connectTimeout{250};
    static constexpr int printingPort = 9100;

    explicit PrinterDiscoveryService(std::shared_ptr<core::TimerFactory> timers = nullptr,
                                     AddressSource addresses = nullptr, Probe probe = nullptr);

    // Sorted by network prefix, then by address. An unreachable host is no error.
    QCoro::Task<QList<DiscoveredPrinterDevice>> scanLanPrinters();

    // The distinct private /24 prefixes of the addresses, sorted as texts.
    static QStringList detectPrivatePrefixes(const QStringList &addresses);
    // IPv4 addresses of the interfaces, without loopback and link-local ones.
    static QStringList systemInterfaceAddresses();
    // Each part on three digits ("192.168.001.005"), so texts sort as addresses.
    static QString ipToSortable(const QString &ip);
    // Opens and closes one TCP connection.
    static QCoro::Task<bool> tcpProbe(std::shared_ptr<core::TimerFactory> timers, QString ip, int port,
                                      std::chrono::milliseconds timeout);

private:
    QCoro::Task<std::optional<DiscoveredPrinterDevice>> probeIp(QString ip, QString prefix);
    QCoro::Task<QList<std::optional<DiscoveredPrinterDevice>>> probeBatch(QString prefix, int firstHost,
                                                                          int lastHost);

    std::shared_ptr<core::TimerFactory> m_timers;
    AddressSource m_addresses;
    Probe m_probe;
};

} // namespace printing
