#pragma once

#include "catalog_controller.h"
#include "catalog_rules_controller.h"

#include "platform/state/provider.h"

#include <memory>

namespace catalog {

// One controller each for the application's life; they read the repositories
// anew at every operation, so they always write to the active restaurant.
extern const state::Provider<std::shared_ptr<CatalogController>> catalogControllerProvider;
extern const state::Provider<std::shared_ptr<CatalogRulesController>> catalogRulesControllerProvider;

} // namespace catalog
