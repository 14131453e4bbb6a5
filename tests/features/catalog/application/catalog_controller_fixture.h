/*
 * Gives the catalog tests a controller wired to repositories over one test store and one fake
 * clock. The controller reaches its repositories, the user profile and the refresh hooks through
 * lambdas that read the fixture's members at call time, so a test can change the profile between
 * two calls. The create helpers write through the controller and read back through the repository,
 * so a test receives the stored state and not its own form.
 */
#pragma once

#include "features/catalog/application/catalog_controller.h"
#include "features/catalog/application/catalog_rules_controller.h"
#include "features/catalog/data/catalog_repository.h"
#include "features/catalog/data/catalog_rules_repository.h"

#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/catalog/support/catalog_clock_start.h"

#include <gtest/gtest.h>

namespace catalogtest {

// A controller over a real store, recording the lists it refreshes.
class CatalogControllerTest : public ::testing::Test {
protected:
    // The store and the clock are declared before the repositories built from them, and
    // `controller` comes last. Keep this order: members are initialised from top to bottom.
    testsupport::TestStore test;
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>(kCatalogClockStart);
    std::shared_ptr<catalog::CatalogRepository> repository =
        std::make_shared<catalog::CatalogRepository>(test.store, QStringLiteral("resto-1"), nowOf(clock));
    std::shared_ptr<catalog::CatalogRulesRepository> rulesRepository =
        std::make_shared<catalog::CatalogRulesRepository>(test.store, QStringLiteral("resto-1"), nowOf(clock));
    // Tests clear or replace it to see who is recorded for a deletion.
    std::optional<catalog::CatalogUserProfile> profile = catalog::CatalogUserProfile{"Alice", "alice@example.fr"};
    // Holds "categories" for the list and a category id for one category, in call order. The
    // fixture's own creations add to it, so tests clear it before the step they check.
    QStringList refreshed;
    catalog::CatalogController controller{{
        .repository = [this] { return repository; },
        .rulesRepository = [this] { return rulesRepository; },
        .currentUserProfile = [this] { return profile; },
        .refreshCategories = [this] { refreshed << QStringLiteral("categories"); },
        .refreshCategory = [this](const QString &id) { refreshed << id; },
        .clock = nowOf(clock),
    }};

    // Includes a printer, because a form without one is refused unless it allows none.
    static catalog::CatalogCategoryFormValues categoryForm(const QString &name)
    {
        return {.name = name, .printerRoles = {QStringLiteral("cuisine")}};
    }
    static catalog::CatalogItemFormValues itemForm(const QString &name, std::optional<double> price = 12.0)
    {
        return {.name = name, .priceOnSite = price};
    }

    // Looks the category up by its trimmed name, which is how the controller stores it.
    catalog::CatalogCategory createCategory(const catalog::CatalogCategoryFormValues &values)
    {
        const auto result = testsupport::runTask(controller.createCategory(values));
        EXPECT_TRUE(result.isSuccess) << result.message.toStdString();
        return categoryNamed(values.name.trimmed());
    }
    // Matches the exact name, case included. When nothing matches, it records a failure and
    // returns an empty category, so the test runs on.
    catalog::CatalogCategory categoryNamed(const QString &name)
    {
        for (const auto &c : testsupport::runTask(repository->fetchCategories()))
            if (c.name == name)
                return c;
        ADD_FAILURE() << "no category " << name.toStdString();
        return {};
    }
    catalog::CatalogItem createItem(const catalog::CatalogCategory &category, const catalog::CatalogItemFormValues &values,
                                    const catalog::CatalogRules &rules = catalog::CatalogRules::defaults)
    {
        const auto result = testsupport::runTask(controller.createItem(rules, category, values));
        EXPECT_TRUE(result.isSuccess) << result.message.toStdString();
        return itemNamed(category.id, values.name.trimmed());
    }
    catalog::CatalogItem itemNamed(const QString &categoryId, const QString &name)
    {
        for (const auto &item : testsupport::runTask(repository->fetchItems(categoryId)))
            if (item.name == name)
                return item;
        ADD_FAILURE() << "no article " << name.toStdString();
        return {};
    }
    // The document as stored, read past the overlay.
    docdb::Map storedItem(const catalog::CatalogItem &item)
    {
        const QString path = QStringLiteral("restaurants/resto-1/catalog_categories/%1/items/%2").arg(item.categoryId, item.id);
        return testsupport::runTask(test.store->inner().getDocument(path, docdb::Source::Default)).data;
    }
};

} // namespace catalogtest
