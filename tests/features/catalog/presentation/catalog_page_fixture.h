/*
 * Gives the catalog page tests a provider container over a test store, with helpers that fill the
 * catalog and wait for what the pages make of it. SetUp overrides the store, restaurant, printers
 * and profile before a test reads a provider that depends on them, and the scope hands the same
 * container to the page models. The seeding helpers run the real controller's tasks to their end,
 * so the data is stored when they return. Page rows and messages arrive later through the event
 * loop and have to be polled for.
 */
#pragma once

#include "core/widgets/kit/map_rows_model.h"
#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/printing/application/catalog_printers_binding.h"

#include "core/session/session_providers.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"

#include "support/run_task.h"
#include "support/test_store.h"

#include <QTest>

#include <gtest/gtest.h>

namespace catalogtest {

// The catalog pages' providers over a real SQLite store, signed in with a role.
class CatalogPageTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the scope goes before the container it was built
    // from, and the container before the store its providers use.
    testsupport::TestStore test;
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};

    void SetUp() override { provideTo(container); }

    // The store, the restaurant, the printers and a signed-in manager, for the fixture's
    // container or another one a test closes.
    void provideTo(state::ProviderContainer &target)
    {
        // The store is shared, so a second container passed to this method sees the same documents
        // as the fixture's own.
        target.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(test.store));
        target.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-1"));
        // As the app binds it.
        target.overrideWith(catalog::catalogPrintersProvider, printing::watchCatalogPrinters);
        signInAs(QStringLiteral("manager"), target);
    }

    void signInAs(const QString &role) { signInAs(role, container); }
    // Only the role varies between calls, so signing in again changes what the user may do but not
    // the user or the restaurant.
    static void signInAs(const QString &role, state::ProviderContainer &target)
    {
        auth::AppUserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.displayName = QStringLiteral("Alice");
        profile.role = role;
        profile.restaurantId = QStringLiteral("resto-1");
        target.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));
    }

    std::shared_ptr<catalog::CatalogController> controller() { return container.read(catalog::catalogControllerProvider); }

    catalog::CatalogCategory addCategory(catalog::CatalogCategoryFormValues values)
    {
        // Derived from the roles, overwriting what the caller set: no roles gives true,
        // {"cuisine", "bar"} gives false.
        values.allowsNoPrinter = values.printerRoles.isEmpty();
        const auto result = testsupport::runTask(controller()->createCategory(values));
        EXPECT_TRUE(result.isSuccess) << result.message.toStdString();
        // The stored category is looked up by name to get its id, and the first match wins, so a
        // test should not seed two with one name.
        for (const auto &category : testsupport::runTask(container.read(catalog::catalogRepositoryProvider)->fetchCategories()))
            if (category.name == values.name)
                return category;
        ADD_FAILURE() << "no category " << values.name.toStdString();
        return {};
    }
    void addItem(const catalog::CatalogCategory &category, const QString &name, double price = 8.0)
    {
        const auto result = testsupport::runTask(
            controller()->createItem(catalog::CatalogRules::defaults, category, {.name = name, .priceOnSite = price}));
        EXPECT_TRUE(result.isSuccess) << result.message.toStdString();
    }

    // Every message the snack bar has shown or holds in its queue.
    QStringList messages()
    {
        const auto messenger = container.read(kit::snackBarMessengerProvider);
        QStringList all;
        if (messenger->showing())
            all << messenger->currentMessage();
        // Queued messages count too, so a wait succeeds even while an earlier message is still on
        // screen.
        return all + messenger->queued();
    }
    bool waitForMessage(const QString &message)
    {
        return QTest::qWaitFor([&] { return messages().contains(message); }, 20000);
    }
    // Keeps the event loop running between checks and returns false after 20 seconds.
    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 20000); }
};

inline QStringList rowNames(const kit::MapRowsModel *rows)
{
    QStringList names;
    for (const QVariantMap &row : rows->rows())
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

} // namespace catalogtest
