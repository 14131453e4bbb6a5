/*
 * Saves the whole rules value and turns the outcome into a result. A failure while obtaining the
 * repository or while saving becomes an error message, and the live rules restart only after a
 * successful save.
 */
#include "catalog_rules_controller.h"

#include "features/catalog/data/catalog_rules_repository.h"
#include "platform/state/error_text.h"

namespace catalog {

QCoro::Task<core::SettingsActionResult> CatalogRulesController::saveSettings(CatalogRules rules)
{
    try {
        const auto repository = m_services.rulesRepository();
        co_await repository->save(rules);
    } catch (...) {
        co_return core::SettingsActionResult::error(QStringLiteral("Erreur lors de l'enregistrement : ")
                                                        + state::errorText(std::current_exception()));
    }
    // Optional callback: calling an empty std::function would throw, and this line is outside the
    // try block.
    if (m_services.refreshRules)
        m_services.refreshRules();
    co_return core::SettingsActionResult::success(QStringLiteral("Reglage enregistre."));
}

} // namespace catalog
