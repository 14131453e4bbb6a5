/*
 * Answers for a platform without a built-in printer: detection finds none, and both commands
 * return a failed result, each with its own message and code, without touching any hardware.
 */
#include "embedded_printer_service.h"

namespace printing {

QCoro::Task<std::optional<EmbeddedPrinterDevice>> EmbeddedPrinterService::detectCurrentDevicePrinter()
{
    co_return std::nullopt;
}

QCoro::Task<PrinterConnectionTestResult> EmbeddedPrinterService::printRawBytes(Content, std::optional<QString>)
{
    // The content is ignored. The refusal comes back as a result rather than an exception, and
    // zero attempts tells that nothing was sent.
    co_return PrinterConnectionTestResult{
        .success = false,
        .message = QStringLiteral("L'impression integree est disponible uniquement sur Android."),
        .code = QStringLiteral("embedded_unsupported_platform"),
        .attempts = 0,
    };
}

QCoro::Task<PrinterConnectionTestResult> EmbeddedPrinterService::triggerBuzzer(PrinterBuzzerSettings,
                                                                               std::optional<QString>)
{
    co_return PrinterConnectionTestResult{
        .success = false,
        .message = QStringLiteral("Le buzzer attache est disponible uniquement sur Android."),
        .code = QStringLiteral("embedded_buzzer_unsupported_platform"),
        .attempts = 0,
    };
}

} // namespace printing
