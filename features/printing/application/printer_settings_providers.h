#pragma once

#include "features/printing/application/printer_settings_store.h"
#include "features/printing/domain/printer_settings.h"

#include "platform/state/provider.h"

#include <memory>

namespace printing {

// Restaurant-scoped: rebuilt, with everything built on it, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<PrinterSettingsStore>> printerSettingsRepositoryProvider;
// The printer settings of the active restaurant, live.
extern const state::StreamProvider<PrinterSettings> printerSettingsStreamProvider;

} // namespace printing
