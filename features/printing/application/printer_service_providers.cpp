/*
 * Wires up the printing services for the application's provider container. The network service and
 * the embedded printer service are built on their own, and the printer service then receives both,
 * together with the settings repository, device id store, clock, discovery service and test ticket
 * builder. Dependencies come through the ref, so callers share what the container holds.
 */
#include "printer_service_providers.h"

#include "features/printing/application/printer_settings_providers.h"
#include "features/printing/application/printer_setup_providers.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace printing {

const state::Provider<std::shared_ptr<PrinterNetworkService>> printerNetworkServiceProvider(
    QStringLiteral("printerNetworkServiceProvider"), [](state::Ref &ref) {
        // No platform here tells the device's own LAN address: no source address.
        return std::make_shared<PrinterNetworkService>(ref.watch(core::timerFactoryProvider));
    });

const state::Provider<std::shared_ptr<EmbeddedPrinterService>> embeddedPrinterServiceProvider(
    QStringLiteral("embeddedPrinterServiceProvider"),
    [](state::Ref &) { return std::make_shared<EmbeddedPrinterService>(); });

const state::Provider<std::shared_ptr<PrinterService>> printerServiceProvider(
    QStringLiteral("printerServiceProvider"), [](state::Ref &ref) {
        // The last three constructor parameters default to null, so dropping one here still
        // compiles, although the setup operations call through them.
        return std::make_shared<PrinterService>(
            ref.watch(printerSettingsRepositoryProvider), ref.watch(embeddedPrinterServiceProvider),
            ref.watch(core::localDeviceIdStoreProvider), ref.watch(printerNetworkServiceProvider),
            ref.watch(core::clockProvider), ref.watch(printerDiscoveryServiceProvider),
            ref.watch(printerTestTicketBuilderProvider));
    });

} // namespace printing
