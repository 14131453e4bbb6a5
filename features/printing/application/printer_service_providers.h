#pragma once

#include "features/printing/application/embedded_printer_service.h"
#include "features/printing/application/printer_network_service.h"
#include "features/printing/application/printer_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace printing {

// All live as long as the application; the printer service follows the restaurant
// of its settings repository.
extern const state::Provider<std::shared_ptr<PrinterNetworkService>> printerNetworkServiceProvider;
extern const state::Provider<std::shared_ptr<EmbeddedPrinterService>> embeddedPrinterServiceProvider;
extern const state::Provider<std::shared_ptr<PrinterService>> printerServiceProvider;

} // namespace printing
