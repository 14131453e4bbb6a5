#pragma once

#include "features/printing/application/embedded_printer_service.h"
#include "features/printing/application/printer_discovery_service.h"
#include "features/printing/application/printer_test_ticket_builder.h"
#include "features/printing/application/printer_network_service.h"
#include "features/printing/application/printer_settings_store.h"
#include "features/printing/domain/printable_ticket_document.h"
#include "features/printing/domain/printer_config.h"
#include "features/printing/domain/printer_connection_test_result.h"

#include "core/device/local_device_id_store.h"
#include "core/time/clock.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace printing {

// Stands between everything that prints and the printers: queued ESC/POS bytes to a
// role's network printer with its buzzer pulse, documents to an embedded printer that
// this device hosts, raw bytes to any address; keeps an embedded role's host binding.
// Printer problems come back as results; errors of the settings store or the device
// id store pass through.
class PrinterService {
public:
    PrinterService(std::shared_ptr<PrinterSettingsStore> settings,
                   std::shared_ptr<EmbeddedPrinterService> embedded,
                   std::shared_ptr<core::LocalDeviceIdStore> deviceIds,
                   std::shared_ptr<PrinterNetworkService> network,
                   std::shared_ptr<const core::Clock> clock = nullptr,
                   std::shared_ptr<PrinterDiscoveryService> discovery = nullptr,
                   std::shared_ptr<PrinterTestTicketBuilder> testTickets = nullptr);

    // Raw bytes to an address (cash drawer, settings operations); on success a given
    // message replaces the transport's. A printer known to answer status requests
    // confirms the bytes by its answer.
    QCoro::Task<PrinterConnectionTestResult> sendRawBytes(QByteArray bytes, QString ip, int port,
                                                          std::optional<QString> successMessage = std::nullopt,
                                                          int maxAttempts = 2, bool answersStatusRequests = false);
    // A queued job's bytes, with the buzzer pulse, in one attempt: the queue retries.
    QCoro::Task<PrinterConnectionTestResult> sendBytesToPrinter(QByteArray bytes, PrinterConfig config,
                                                                PrinterRole role,
                                                                std::optional<QString> successMessage = std::nullopt);
    // A queued job's document, to the role's embedded printer only.
    QCoro::Task<PrinterConnectionTestResult> sendDocumentToPrinter(PrinterConfig config,
                                                                   PrintableTicketDocument document, PrinterRole role,
                                                                   std::optional<QString> successMessage = std::nullopt);
    // Whether this device hosts the role's embedded printer.
    QCoro::Task<bool> canPrintEmbeddedLocally(PrinterConfig config);
    // The configuration with its host binding brought up to date, saved when it changed.
    QCoro::Task<PrinterConfig> ensureEmbeddedHostBinding(PrinterConfig config, PrinterRole role);

    // Setup operations of the printer settings page.
    struct RoleConfigInput {
        QString name{};
        QString ip{};
        int port = 9100;
        PrinterConnectionType connectionType = PrinterConnectionType::lan;
        PrinterPaperWidth paperWidth = PrinterPaperWidth::mm80;
        PrinterBuzzerSettings buzzer{};
        std::optional<QString> detectedModel{};
        std::optional<QString> detectedSerial{};
        std::optional<QString> detectedVersion{};
    };
    // Always enables the role. An embedded role is saved only from its host terminal
    // (or keeps the host it has); otherwise throws and writes nothing. A network role
    // keeps what its printer was found to answer while its address stays the same.
    QCoro::Task<void> saveRoleConfig(PrinterRole role, RoleConfigInput input);
    // The configuration being edited, saved or not.
    QCoro::Task<PrinterConnectionTestResult> printTestTicket(PrinterConfig config, QString printerName,
                                                             QString roleLabel, QString jobTitle, QString userName,
                                                             QString restaurantName, PrinterRole role);
    // A network test records in every role printing to that address whether the
    // printer answered its status request, unless the connection ended before it could tell.
    QCoro::Task<PrinterConnectionTestResult> testConnection(PrinterConnectionType connectionType, QString ip, int port);
    // The pulse alone, no ticket.
    QCoro::Task<PrinterConnectionTestResult> triggerAttachedBuzzer(PrinterConfig config, PrinterRole role);
    QCoro::Task<std::optional<EmbeddedPrinterDevice>> discoverEmbeddedPrinter();
    QCoro::Task<QList<DiscoveredPrinterDevice>> discoverLanPrinters();

    // ESC p m t1 t2 per repetition and pin, in units of 2 ms.
    static QByteArray buildBuzzerPulsePayload(const PrinterBuzzerSettings &buzzer);
    // The pulse just before the first GS V (so the buzzer sounds at the cut), or at
    // the end without one; the bytes unchanged when the buzzer is off.
    static QByteArray bytesWithBuzzerPulse(const QByteArray &bytes, const PrinterConfig &config);
    // Whether the detected printer is the role's embedded printer (device presence asks too).
    static bool isLocalEmbeddedHost(const PrinterConfig &config, const std::optional<EmbeddedPrinterDevice> &device,
                                    const QString &deviceId);

private:
    struct HostCheck {
        bool hosts = false;
        std::optional<EmbeddedPrinterDevice> device;
        QString deviceId;
    };
    QCoro::Task<HostCheck> checkLocalHost(PrinterConfig config);
    QCoro::Task<PrinterConfig> rebindEmbeddedHostIfNeeded(PrinterConfig config,
                                                          std::optional<EmbeddedPrinterDevice> device,
                                                          QString deviceId, PrinterRole role);
    QCoro::Task<void> triggerEmbeddedBuzzerIfEnabled(PrinterConfig config);

    static bool hasLocalEmbeddedHostShortcut(const PrinterConfig &config, const QString &deviceId);
    static PrinterConnectionTestResult embeddedHostRequiredResult(PrinterRole role);
    QCoro::Task<PrinterConfig> embeddedRoleBinding(PrinterRole role, RoleConfigInput input);
    QCoro::Task<bool> storedAnswersStatusRequests(PrinterRole role, QString ip, int port);
    QCoro::Task<void> recordStatusAnswers(QString ip, int port, bool answers);
    PrintableTicketDocument buildEmbeddedTestDocument(const QString &paperWidthKey, const QString &restaurantName,
                                                      const QString &roleLabel, const QString &printerName,
                                                      const QString &userName, const QString &jobTitle) const;

    std::shared_ptr<PrinterSettingsStore> m_settings;
    std::shared_ptr<EmbeddedPrinterService> m_embedded;
    std::shared_ptr<core::LocalDeviceIdStore> m_deviceIds;
    std::shared_ptr<PrinterNetworkService> m_network;
    std::shared_ptr<const core::Clock> m_clock;
    std::shared_ptr<PrinterDiscoveryService> m_discovery;
    std::shared_ptr<PrinterTestTicketBuilder> m_testTickets;
};

} // namespace printing
