/*
 * Test program for the startup screens in QML: its setup counts QML warnings, adds the resource
 * import path and installs Qt's French texts before the pages under test load.
 */
#include "app/startup/qt_french_texts.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_StartupPlugin)

class StartupScreensSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        app::installQtFrenchTexts();
    }
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(startup_screens, StartupScreensSetup)

#include "startup_screens_main.moc"
