/*
 * Starts the Qt Quick tests of the order screens. The test runner calls the setup object with the
 * engine, and the setup hands the QML its seeded world, table id and overlay maker as context
 * properties before a test file loads.
 */
#include "order_screens_world.h"

#include "features/orders/presentation/overlay_request.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// Static QML plugins are linked in when something refers to them, which these macros do.
Q_IMPORT_QML_PLUGIN(Orvanel_OrdersPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_SettingsKitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// Requests for showing an overlay on its own.
class OverlayRequests : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE QObject *make(const QString &kind, const QVariantMap &properties)
    {
        // The parent keeps the request in C++ ownership, so the QML garbage collector leaves it
        // alone.
        return new orders::OverlayRequest(kind, properties, {}, this);
    }
};

class OrderScreensSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // A new call replaces the world, giving that engine freshly seeded data.
        m_world = std::make_unique<orderstest::OrderScreensWorld>();
        engine->rootContext()->setContextProperty(QStringLiteral("testScope"), &m_world->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("seededTableId"), m_world->tableId);
        engine->rootContext()->setContextProperty(QStringLiteral("overlayRequests"), &m_requests);
    }

private:
    std::unique_ptr<orderstest::OrderScreensWorld> m_world;
    OverlayRequests m_requests;
};

QUICK_TEST_MAIN_WITH_SETUP(order_screens, OrderScreensSetup)

#include "order_screens_quick_main.moc"
