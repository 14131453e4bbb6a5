#pragma once

#include "core/actions/settings_action_result.h"
#include "features/catalog/domain/catalog_rules.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace catalog {

class CatalogRulesRepository;

// Saves the catalog rules for the rule pages.
class CatalogRulesController {
public:
    struct Services {
        // Read at each save: the repository of the active restaurant.
        std::function<std::shared_ptr<CatalogRulesRepository>()> rulesRepository;
        // Restarts the live rules after a successful save.
        std::function<void()> refreshRules;
    };

    explicit CatalogRulesController(Services services) : m_services(std::move(services)) {}

    // Saves the whole value; the caller builds it with copyWith from the shown value.
    QCoro::Task<core::SettingsActionResult> saveSettings(CatalogRules rules);

private:
    Services m_services;
};

} // namespace catalog
