/*
 * Builds the settings store of the active restaurant and the live stream read from it; the stream
 * watches the store's provider and so follows its rebuilds.
 */
#include "printer_settings_providers.h"

#include "features/printing/data/printer_settings_repository.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace printing {

const state::Provider<std::shared_ptr<PrinterSettingsStore>> printerSettingsRepositoryProvider(
    QStringLiteral("printerSettingsRepositoryProvider"), [](state::Ref &ref) {
        // Both inputs are watched, so a new document store or scope builds a new repository.
        return std::make_shared<PrinterSettingsRepository>(ref.watch(core::documentStoreProvider),
                                                           ref.watch(core::activeRestaurantScopeProvider));
    });

const state::StreamProvider<PrinterSettings> printerSettingsStreamProvider(
    QStringLiteral("printerSettingsStreamProvider"),
    [](state::Ref &ref) { return ref.watch(printerSettingsRepositoryProvider)->watch(); });

} // namespace printing
