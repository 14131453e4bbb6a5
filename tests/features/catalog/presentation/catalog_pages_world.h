/*
 * Builds the complete state that the QML catalog tests run on. The constructor first overrides the
 * store, restaurant, printers and profile providers, then creates categories and articles through
 * the real controller, and last keeps the id of the category that holds the articles. Each task is
 * run to its end, so the catalog is stored before a page can read it through the scope.
 */
#pragma once

#include "features/auth/application/auth_providers.h"
#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/printing/application/catalog_printers_binding.h"

#include "core/session/session_providers.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"

#include "support/run_task.h"

#include <QTemporaryDir>

#include <algorithm>
#include <utility>

namespace catalogtest {

// The catalog pages over a real store holding three categories, the first with three
// articles, signed in as a manager.
struct CatalogPagesWorld {
    CatalogPagesWorld()
    {
        // The overrides come before the first read, so that the controller and repository are made
        // from them.
        container.overrideWithValue(core::documentStoreProvider,
                                    std::shared_ptr<docdb::DocumentStore>(std::make_shared<docdb::SqliteDocumentStore>(
                                        dir.filePath(QStringLiteral("catalog.sqlite")))));
        container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-1"));
        container.overrideWith(catalog::catalogPrintersProvider, printing::watchCatalogPrinters);
        auth::AppUserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = QStringLiteral("manager");
        profile.restaurantId = QStringLiteral("resto-1");
        container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));

        const auto controller = container.read(catalog::catalogControllerProvider);
        // The names are UTF-8 literals; fromUtf8 keeps the accent in "Entrées".
        for (const char *name : {"Boissons", "Entrées", "Desserts"})
            testsupport::runTask(controller->createCategory({.name = QString::fromUtf8(name), .allowsNoPrinter = true}));
        const auto repository = container.read(catalog::catalogRepositoryProvider);
        // Articles are created against a stored category with its id, so the list is read back and
        // searched by name, independent of its order.
        const auto categories = testsupport::runTask(repository->fetchCategories());
        const auto category = *std::find_if(categories.begin(), categories.end(),
                                            [](const auto &c) { return c.name == QStringLiteral("Boissons"); });
        for (const auto &[name, price] : {std::pair{"Coca", 3.5}, std::pair{"Eau plate", 2.0}, std::pair{"Jus", 4.0}})
            testsupport::runTask(controller->createItem(catalog::CatalogRules::defaults, category,
                                                        {.name = QString::fromUtf8(name), .priceOnSite = price}));
        seededCategoryId = category.id;
    }

    // Declared first and so destroyed last: QTemporaryDir deletes its directory, and the database
    // file in it must outlast the container whose providers use the store.
    QTemporaryDir dir;
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
    QString seededCategoryId;
};

} // namespace catalogtest
