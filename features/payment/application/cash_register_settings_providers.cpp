/*
 * Wires up the cash-register settings: a repository, the stream of its values and the controller
 * that acts on them. The repository watches the document store and the restaurant scope, and the
 * stream watches the repository, so a change of scope passes down that chain.
 */
#include "cash_register_settings_providers.h"

#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/data/cash_register_settings_repository.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace payment {

const state::Provider<std::shared_ptr<CashRegisterSettingsStore>> cashRegisterSettingsRepositoryProvider(
    QStringLiteral("cashRegisterSettingsRepositoryProvider"), [](state::Ref &ref) {
        return std::make_shared<CashRegisterSettingsRepository>(ref.watch(core::documentStoreProvider),
                                                                ref.watch(core::activeRestaurantScopeProvider));
    });

const state::StreamProvider<CashRegisterSettings> cashRegisterSettingsStreamProvider(
    QStringLiteral("cashRegisterSettingsStreamProvider"),
    [](state::Ref &ref) { return ref.watch(cashRegisterSettingsRepositoryProvider)->watch(); });

// Nothing is watched here, so a change of restaurant does not rebuild the controller; it is given
// the container to look services up in.
const state::Provider<std::shared_ptr<CashRegisterSettingsController>> cashRegisterSettingsControllerProvider(
    QStringLiteral("cashRegisterSettingsControllerProvider"),
    [](state::Ref &ref) { return std::make_shared<CashRegisterSettingsController>(ref.container()); });

} // namespace payment
