#pragma once

#include "features/printing/application/printer_network_result.h"

#include "core/time/timer_factory.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace printing {

// Delivers finished byte streams to network printers over plain TCP, and tests
// whether a printer answers. A failure before the connection opened is retried; once
// connected, any failure is "delivery_uncertain" and never retried, because the
// printer may already have printed. A printer known to answer status requests is sent
// one after the bytes and handles it only once they are printed: its answer confirms the
// ticket, a connection closed before it means the ticket was cut short
// ("delivery_interrupted", retried), and silence stays "delivery_uncertain".
class PrinterNetworkService {
public:
    // The device's own IPv4 address on its local network, when the platform knows it.
    // The desktop has no such source: nullptr.
    using LocalAddressSource = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds sendConnectTimeout{5000};
    static constexpr std::chrono::milliseconds testConnectTimeout{3000};
    static constexpr std::chrono::milliseconds pauseBetweenAttempts{350};
    // Writing and closing a connected socket is bounded as well, so a printer that
    // stops reading cannot hold a send for ever; it ends as "delivery_uncertain".
    static constexpr std::chrono::milliseconds deliveryTimeout{10000};
    // How long a connection test waits for the answer to its status request.
    static constexpr std::chrono::milliseconds testReplyTimeout{1500};
    // Transmit status (GS r 1): handled in turn, after every byte sent before it; one byte back.
    static inline const QByteArray statusRequest{"\x1d\x72\x01", 3};

    explicit PrinterNetworkService(std::shared_ptr<core::TimerFactory> timers = nullptr,
                                   LocalAddressSource localAddress = nullptr);

    // Never throws: every failure comes back as a result.
    QCoro::Task<PrinterNetworkResult> sendRawBytes(QByteArray bytes, QString ip, int port, int maxAttempts,
                                                   bool answersStatusRequests = false);
    // Opens one connection, sends a status request and closes; the result tells whether
    // the printer answered it.
    QCoro::Task<PrinterNetworkResult> testConnection(QString ip, int port);

    // Four dot-separated whole numbers from 0 to 255.
    static bool looksLikeIpv4(const QString &text);
    // Both dotted IPv4 and their first three parts equal as texts.
    static bool isSameIpv4Subnet24(const QString &a, const QString &b);

private:
    static std::optional<PrinterNetworkResult> validateConnectionInput(const QString &ip, int port);
    QCoro::Task<std::optional<QString>> resolveWifiSourceAddress(QString ip);

    std::shared_ptr<core::TimerFactory> m_timers;
    LocalAddressSource m_localAddress;
};

} // namespace printing
