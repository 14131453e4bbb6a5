/*
 * Builds the printer discovery service, which takes no input, and the test ticket builder, which
 * dates its tickets from the session's clock.
 */
#include "printer_setup_providers.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace printing {

const state::Provider<std::shared_ptr<PrinterDiscoveryService>> printerDiscoveryServiceProvider(
    QStringLiteral("printerDiscoveryServiceProvider"),
    [](state::Ref &) { return std::make_shared<PrinterDiscoveryService>(); });

// Watching the clock provider lets a replaced clock reach the ticket's date.
const state::Provider<std::shared_ptr<PrinterTestTicketBuilder>> printerTestTicketBuilderProvider(
    QStringLiteral("printerTestTicketBuilderProvider"),
    [](state::Ref &ref) { return std::make_shared<PrinterTestTicketBuilder>(ref.watch(core::clockProvider)); });

} // namespace printing
