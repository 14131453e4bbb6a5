/*
 * Reduces the printer settings to one catalog entry per role and carries their loading, error or
 * ready state over to a stream of such lists.
 */
#include "catalog_printers_binding.h"

#include "printer_settings_providers.h"

#include "platform/state/provider_container.h"

namespace printing {

QList<catalog::CatalogPrinter> catalogPrintersOf(const PrinterSettings &settings)
{
    QList<catalog::CatalogPrinter> printers;
    for (const auto role : PrinterRole::values) {
        const PrinterConfig &config = settings.configFor(role);
        // A role without a configured printer is still listed, with canPrint false.
        printers.append({.role = role, .name = config.name, .canPrint = config.isConfigured()});
    }
    return printers;
}

state::Stream<QList<catalog::CatalogPrinter>> watchCatalogPrinters(state::Ref &ref)
{
    using Printers = QList<catalog::CatalogPrinter>;
    const state::AsyncValue<PrinterSettings> settings = ref.watch(printerSettingsStreamProvider);
    // Tested before the value, so settings that hold both report the error.
    if (settings.hasError())
        return state::Stream<Printers>::error(settings.error());
    if (const PrinterSettings *value = settings.valueOrNull())
        return state::Stream<Printers>::value(catalogPrintersOf(*value));
    // This stream never emits, which keeps its reader loading until there are settings to show.
    return state::Stream<Printers>([](const state::StreamSink<Printers> &) { return docdb::ListenerRegistration(); });
}

} // namespace printing
