/*
 * Runs the Qt Quick tests of the orders page over two independent fixtures. The setup object fills
 * the QML engine before the tests load, so they find both scopes as context properties.
 */
#include "orders_page_fixture.h"
#include "support/qml_test_events.h"
#include "support/quick_test_main.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Statically linked QML modules must be imported by name, or the engine cannot find their types.
Q_IMPORT_QML_PLUGIN(Orvanel_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// Two scopes: one with sample sessions and jobs, one with no session at all.
class OrdersPageSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_sample = std::make_unique<workspacetest::OrdersPageFixture>();
        m_sample->turnDrawerAndDiscountsOn();
        m_empty = std::make_unique<workspacetest::OrdersPageFixture>();
        // Only the sessions are emptied; the sample print jobs stay.
        m_empty->container.overrideWithValue(orders::recentClosedRoomTablesProvider, {});
        engine->rootContext()->setContextProperty(QStringLiteral("sampleScope"), &m_sample->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("emptyScope"), &m_empty->scope);
    }

private:
    // Context properties do not own their objects, so the fixtures must live here as long as the
    // engine uses their scopes.
    std::unique_ptr<workspacetest::OrdersPageFixture> m_sample;
    std::unique_ptr<workspacetest::OrdersPageFixture> m_empty;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(orders_page, OrdersPageSetup)

#include "orders_page_quick_main.moc"
