#pragma once

#include "core/actions/settings_action_result.h"
#include "features/printing/application/discovered_printer_device.h"
#include "features/printing/application/embedded_printer_device.h"
#include "features/printing/domain/printer_config.h"
#include "features/printing/domain/printer_ticket_layout_config.h"

#include "platform/state/provider.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace state {
class ProviderContainer;
}

namespace printing {

using core::SettingsActionResult;

// The actions of the printer pages: checks the input, calls the settings store or the
// printer service, refreshes what depends on the printer settings, and answers every
// outcome as a French result. Stateless; double taps are the pages' business.
class PrinterSettingsController {
public:
    struct SavePrinterInput {
        PrinterRole role = PrinterRole::caisse;
        QString roleLabel{};
        PrinterConnectionType connectionType = PrinterConnectionType::lan;
        QString name{};
        QString ip{};
        int port = 9100;
        PrinterPaperWidth paperWidth = PrinterPaperWidth::mm80;
        PrinterBuzzerSettings buzzer{};
        std::optional<QString> detectedModel{};
        std::optional<QString> detectedSerial{};
        std::optional<QString> detectedVersion{};
    };

    explicit PrinterSettingsController(state::ProviderContainer &providers);

    QCoro::Task<SettingsActionResult> savePrinter(SavePrinterInput input);
    // Keeps every field of the stored configuration but enabled.
    QCoro::Task<SettingsActionResult> disablePrinter(PrinterConfig stored, PrinterRole role);
    QCoro::Task<SettingsActionResult> testPrinter(PrinterConnectionType connectionType, QString ip, int port);
    QCoro::Task<SettingsActionResult> printTestTicket(PrinterConfig draft, QString name, QString roleLabel,
                                                      PrinterRole role);
    QCoro::Task<SettingsActionResult> testAttachedBuzzer(PrinterConfig config, PrinterRole role);
    QCoro::Task<SettingsActionResult> saveTicketLayout(PrinterTicketLayoutConfig layout, PrinterRole role);
    // Errors reach the caller.
    QCoro::Task<std::optional<EmbeddedPrinterDevice>> discoverEmbeddedPrinter();
    QCoro::Task<QList<DiscoveredPrinterDevice>> discoverLanPrinters();

    // The address is only checked for being non-blank.
    static SettingsActionResult validateIpAndPort(const QString &missingIpMessage, const QString &invalidPortMessage,
                                                  const QString &ip, std::optional<int> port);

private:
    struct Requester {
        QString operatorName;
        QString jobTitle;
        QString restaurantName;
    };
    Requester requester() const;
    void refreshSettingsProviders();

    state::ProviderContainer &m_providers;
};

// One controller for the application's life.
extern const state::Provider<std::shared_ptr<PrinterSettingsController>> printerSettingsControllerProvider;

} // namespace printing
