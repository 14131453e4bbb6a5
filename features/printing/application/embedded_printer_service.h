#pragma once

#include "features/printing/application/embedded_printer_device.h"
#include "features/printing/domain/printable_ticket_document.h"
#include "features/printing/domain/printer_buzzer_settings.h"
#include "features/printing/domain/printer_connection_test_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

namespace printing {

// The printer built into a host terminal. No terminal of this system has one: this
// service finds none and refuses every print and buzzer call, so embedded roles are
// left to their host device through the print coordinator.
class EmbeddedPrinterService {
public:
    using Content = std::variant<QByteArray, PrintableTicketDocument>;

    virtual ~EmbeddedPrinterService() = default;

    virtual QCoro::Task<std::optional<EmbeddedPrinterDevice>> detectCurrentDevicePrinter();
    virtual QCoro::Task<PrinterConnectionTestResult> printRawBytes(Content content, std::optional<QString> successMessage);
    virtual QCoro::Task<PrinterConnectionTestResult> triggerBuzzer(PrinterBuzzerSettings buzzer,
                                                                   std::optional<QString> successMessage);
};

} // namespace printing
