#pragma once

#include "core/actions/settings_action_result.h"
#include "features/catalog/application/catalog_form_values.h"
#include "features/catalog/application/catalog_store.h"
#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"
#include "features/catalog/domain/catalog_rules.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace catalog {

class CatalogRulesRepository;

// Who is signed in, as far as the catalog records it.
struct CatalogUserProfile {
    QString displayName;
    QString email;
};

// Every change of the catalog asked for by the administration pages: it
// validates the form values, applies the catalog rules, writes through the
// repository and refreshes the catalog lists. Results carry French messages.
// Reads made before validation in the create and update operations are not
// captured: their failure reaches the caller as an exception.
class CatalogController {
public:
    struct Services {
        // Read anew at each operation, so writes go to the active restaurant.
        std::function<std::shared_ptr<CatalogStore>()> repository;
        std::function<std::shared_ptr<CatalogRulesRepository>()> rulesRepository;
        // Nothing while no profile is loaded.
        std::function<std::optional<CatalogUserProfile>()> currentUserProfile;
        // Invalidation of the category list, and of one category with its articles.
        std::function<void()> refreshCategories;
        std::function<void(const QString &categoryId)> refreshCategory;
        std::function<QDateTime()> clock;
    };

    explicit CatalogController(Services services);

    QCoro::Task<core::SettingsActionResult> createCategory(CatalogCategoryFormValues values);
    QCoro::Task<core::SettingsActionResult> updateCategory(CatalogCategory category,
                                                               CatalogCategoryFormValues values);
    QCoro::Task<core::SettingsActionResult> duplicateCategory(CatalogCategory category);
    QCoro::Task<core::SettingsActionResult> toggleCategoryActive(CatalogCategory category);
    QCoro::Task<core::SettingsActionResult> softDeleteCategory(CatalogCategory category);
    QCoro::Task<core::SettingsActionResult> reorderCategories(QList<CatalogCategory> categories);

    // rules: the value the page shows (the defaults while it loads).
    QCoro::Task<core::SettingsActionResult> createItem(CatalogRules rules, CatalogCategory category,
                                                           CatalogItemFormValues values);
    // The article moves when category differs from its current category.
    QCoro::Task<core::SettingsActionResult> updateItem(CatalogRules rules, CatalogItem item,
                                                           CatalogCategory currentCategory, CatalogCategory category,
                                                           CatalogItemFormValues values);
    QCoro::Task<core::SettingsActionResult> duplicateItem(CatalogCategory category, CatalogItem item);
    QCoro::Task<core::SettingsActionResult> toggleItemActive(CatalogItem item);
    QCoro::Task<core::SettingsActionResult> softDeleteItem(CatalogItem item);
    QCoro::Task<core::SettingsActionResult> reorderItems(QString categoryId, QList<CatalogItem> items);

private:
    struct ResolvedItemValues;

    std::shared_ptr<CatalogStore> repository() const;
    QString currentUserName() const;
    QDateTime now() const;
    void refreshCatalogProviders(const QString &categoryId = {}, const QString &previousCategoryId = {}) const;
    QCoro::Task<void> syncInheritedItemsAfterCategoryUpdate(std::shared_ptr<CatalogStore> repository,
                                                            CatalogCategory before, CatalogRules rules,
                                                            CatalogCategory after);

    Services m_services;
};

} // namespace catalog
