#pragma once

#include "features/catalog/application/catalog_store.h"
#include "features/catalog/domain/catalog_rules.h"

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <memory>
#include <optional>

namespace catalog {

class CatalogRefresher;
class CatalogRulesRepository;

// Restaurant-scoped: rebuilt for the id of activeRestaurantScopeProvider; the
// old repository is disposed and its overlay lost.
extern const state::Provider<std::shared_ptr<CatalogStore>> catalogRepositoryProvider;
extern const state::StreamProvider<QList<CatalogCategory>> catalogCategoriesStreamProvider;
extern const state::StreamFamilyProvider<std::optional<CatalogCategory>, QString> catalogCategoryStreamProvider;
extern const state::StreamFamilyProvider<QList<CatalogItem>, QString> catalogItemsStreamProvider;

extern const state::Provider<std::shared_ptr<CatalogRulesRepository>> catalogRulesRepositoryProvider;
extern const state::StreamProvider<CatalogRules> catalogRulesStreamProvider;

// How the controllers restart the providers above.
extern const state::Provider<std::shared_ptr<CatalogRefresher>> catalogRefresherProvider;

} // namespace catalog
