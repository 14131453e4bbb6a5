#pragma once

#include "features/printing/domain/printer_paper_width.h"

#include <QString>

#include <optional>

namespace printing {

// A printer built into the terminal this program runs on.
struct EmbeddedPrinterDevice {
    QString displayName{};
    PrinterPaperWidth paperWidth = PrinterPaperWidth::mm80;
    std::optional<QString> modelName{};
    std::optional<QString> model{};
    std::optional<QString> serial{};
    std::optional<QString> version{};
    std::optional<QString> serviceInfo{};

    friend bool operator==(const EmbeddedPrinterDevice &, const EmbeddedPrinterDevice &) = default;
};

} // namespace printing
