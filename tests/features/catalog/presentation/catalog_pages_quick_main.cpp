/*
 * Runs the catalog pages' QML tests over a seeded catalog. When the QML engine becomes available,
 * the setup object builds the world and publishes its scope and seeded category id as context
 * properties for the tests to bind to.
 */
#include "catalog_pages_world.h"

#include "tests/support/qml_test_events.h"
#include "tests/support/quick_test_main.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// Statically linked QML plugins need an explicit import, or the linker may drop them.
Q_IMPORT_QML_PLUGIN(Orvanel_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

class CatalogPagesSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_world = std::make_unique<catalogtest::CatalogPagesWorld>();
        // The engine gets a bare pointer into m_world, which keeps ownership.
        engine->rootContext()->setContextProperty(QStringLiteral("testScope"), &m_world->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("seededCategoryId"), m_world->seededCategoryId);
    }

private:
    std::unique_ptr<catalogtest::CatalogPagesWorld> m_world;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(catalog_pages, CatalogPagesSetup)

#include "catalog_pages_quick_main.moc"
