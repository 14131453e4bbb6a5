/*
 * Builds the two catalog controllers by handing each a set of callbacks instead of the
 * repositories themselves. Callbacks that capture ref look their provider up at the moment of the
 * call, so a controller created once still reaches the current repository, profile and clock.
 * Refresh callbacks instead share one refresher and differ only in the key they send, which
 * restarts the stream providers registered under that key.
 */
#include "catalog_controller_providers.h"

#include "features/auth/application/auth_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/data/catalog_refresher.h"
#include "features/catalog/data/catalog_rules_repository.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "platform/state/provider_container.h"

namespace catalog {

const state::Provider<std::shared_ptr<CatalogController>> catalogControllerProvider(
    QStringLiteral("catalogControllerProvider"), [](state::Ref &ref) {
        // Read once at construction; the refresh callbacks below each keep a copy of the pointer,
        // so the refresher lives at least as long as they do.
        const auto refresher = ref.read(catalogRefresherProvider);
        return std::make_shared<CatalogController>(CatalogController::Services{
            .repository = [ref]() mutable { return ref.read(catalogRepositoryProvider); },
            .rulesRepository = [ref]() mutable { return ref.read(catalogRulesRepositoryProvider); },
            .currentUserProfile = [ref]() mutable -> std::optional<CatalogUserProfile> {
                const auto profile = ref.read(auth::currentUserProfileProvider);
                const auto *loaded = profile.valueOrNull();
                // Two levels can be empty: the provider may hold no value yet, and a held value
                // may itself be an empty optional. Both give nullopt.
                if (!loaded || !loaded->has_value())
                    return std::nullopt;
                return CatalogUserProfile{(*loaded)->displayName, (*loaded)->email};
            },
            .refreshCategories = [refresher] { refresher->refresh(CatalogRefresher::categoriesKey()); },
            .refreshCategory = [refresher](const QString &id) { refresher->refresh(CatalogRefresher::categoryKey(id)); },
            .clock = [ref]() mutable { return ref.read(core::clockProvider)->now(); },
        });
    });

const state::Provider<std::shared_ptr<CatalogRulesController>> catalogRulesControllerProvider(
    QStringLiteral("catalogRulesControllerProvider"), [](state::Ref &ref) {
        const auto refresher = ref.read(catalogRefresherProvider);
        return std::make_shared<CatalogRulesController>(CatalogRulesController::Services{
            .rulesRepository = [ref]() mutable { return ref.read(catalogRulesRepositoryProvider); },
            .refreshRules = [refresher] { refresher->refresh(CatalogRefresher::rulesKey()); },
        });
    });

} // namespace catalog
