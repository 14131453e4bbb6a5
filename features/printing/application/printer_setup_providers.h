#pragma once

#include "features/printing/application/printer_discovery_service.h"
#include "features/printing/application/printer_test_ticket_builder.h"

#include "platform/state/provider.h"

#include <memory>

namespace printing {

// Both live as long as the application.
extern const state::Provider<std::shared_ptr<PrinterDiscoveryService>> printerDiscoveryServiceProvider;
extern const state::Provider<std::shared_ptr<PrinterTestTicketBuilder>> printerTestTicketBuilderProvider;

} // namespace printing
