#pragma once

#include "features/payment/application/cash_register_settings_store.h"
#include "features/payment/domain/cash_register_settings.h"

#include "platform/state/provider.h"

#include <memory>

namespace payment {

class CashRegisterSettingsController;

// Restaurant-scoped: rebuilt, with the stream, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<CashRegisterSettingsStore>> cashRegisterSettingsRepositoryProvider;
// The cash-register settings of the active restaurant, live.
extern const state::StreamProvider<CashRegisterSettings> cashRegisterSettingsStreamProvider;
extern const state::Provider<std::shared_ptr<CashRegisterSettingsController>> cashRegisterSettingsControllerProvider;

} // namespace payment
