/*
 * Entry point for the kit's QML page tests: once the engine exists, it installs the warning
 * counter, adds the resource import path and registers a provider scope without overrides.
 */
#include "tests/core/widgets/quick_test_scope.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)

class PageKitViewsSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        testsupport::registerTestScope([](state::ProviderContainer &) {});
    }
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(page_kit_views, PageKitViewsSetup)

#include "page_kit_views_main.moc"
