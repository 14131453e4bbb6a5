/*
 * Runs the QML tests of the order screens against a seeded store. When Qt Quick Test has an engine
 * ready, the setup object builds the world of tables and publishes its scope, its table ids and
 * two helper objects as context properties, so the QML tests reach them by bare name. The setup
 * object owns the world and both helpers, and QML only borrows them.
 */
#include "order_screens_world.h"

#include "features/ordering/presentation/overlay_request.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/qml_test_events.h"
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Orvanel_OrderingPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

class OrderScreensSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Built once an engine exists; a further call replaces it with a freshly seeded world, so
        // changes made to its tables do not carry over.
        m_world = std::make_unique<orderstest::OrderScreensWorld>();
        engine->rootContext()->setContextProperty(QStringLiteral("testScope"), &m_world->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("seededTableId"), m_world->tableId);
        engine->rootContext()->setContextProperty(QStringLiteral("busyTableId"), m_world->busyTableId);
        engine->rootContext()->setContextProperty(QStringLiteral("takeawayId"), m_world->takeawayId);
        engine->rootContext()->setContextProperty(QStringLiteral("retryTableId"), m_world->retryTableId);
        engine->rootContext()->setContextProperty(QStringLiteral("overlayRequests"), &m_requests);
        engine->rootContext()->setContextProperty(QStringLiteral("growingTableId"), m_world->growingTableId);
        m_changes = std::make_unique<orderstest::WorldChanges>(m_world.get());
        engine->rootContext()->setContextProperty(QStringLiteral("worldChanges"), m_changes.get());
    }

private:
    std::unique_ptr<orderstest::OrderScreensWorld> m_world;
    orderstest::OverlayRequests m_requests;
    // Holds a bare pointer to the world, so it is declared after m_world and destroyed before it.
    std::unique_ptr<orderstest::WorldChanges> m_changes;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(order_screens, OrderScreensSetup)

#include "order_screens_quick_main.moc"
