#include "features/auth/application/auth_providers.h"
#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/printing/application/catalog_printers_binding.h"

#include "core/session/session_providers.h"
#include "core/widgets/base/provider_scope.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"

#include "support/run_task.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <algorithm>
#include <utility>

Q_IMPORT_QML_PLUGIN(Orvanel_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// The pages over a real store holding three categories, the first with three articles,
// signed in as a manager.
class CatalogPagesSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_container.overrideWithValue(core::documentStoreProvider,
                                      std::shared_ptr<docdb::DocumentStore>(std::make_shared<docdb::SqliteDocumentStore>(
                                          m_dir.filePath(QStringLiteral("catalog.sqlite")))));
        m_container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-1"));
        m_container.overrideWith(catalog::catalogPrintersProvider, printing::watchCatalogPrinters);
        auth::AppUserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = QStringLiteral("manager");
        profile.restaurantId = QStringLiteral("resto-1");
        m_container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));

        const auto controller = m_container.read(catalog::catalogControllerProvider);
        for (const char *name : {"Boissons", "Entrées", "Desserts"})
            testsupport::runTask(controller->createCategory({.name = QString::fromUtf8(name), .allowsNoPrinter = true}));
        const auto repository = m_container.read(catalog::catalogRepositoryProvider);
        const auto categories = testsupport::runTask(repository->fetchCategories());
        const auto category = *std::find_if(categories.begin(), categories.end(),
                                            [](const auto &c) { return c.name == QStringLiteral("Boissons"); });
        for (const auto &[name, price] : {std::pair{"Coca", 3.5}, std::pair{"Eau plate", 2.0}, std::pair{"Jus", 4.0}})
            testsupport::runTask(controller->createItem(catalog::CatalogRules::defaults, category,
                                                        {.name = QString::fromUtf8(name), .priceOnSite = price}));

        engine->rootContext()->setContextProperty(QStringLiteral("testScope"), &m_scope);
        engine->rootContext()->setContextProperty(QStringLiteral("seededCategoryId"), category.id);
    }

private:
    QTemporaryDir m_dir;
    state::ProviderContainer m_container;
    shell::ProviderScope m_scope{m_container};
};

QUICK_TEST_MAIN_WITH_SETUP(catalog_pages, CatalogPagesSetup)

#include "catalog_pages_quick_main.moc"
