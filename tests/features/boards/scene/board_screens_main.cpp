/*
 * Runs the boards' QML tests: when Qt Quick Test hands over an engine, the setup installs the
 * warning counter and test events, then exposes a freshly seeded scene.
 */
#include "board_scene.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/qml_test_events.h"
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Orvanel_BoardsPlugin)

// The boards over the scene's store, offscreen.
class BoardScreensSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_scene = std::make_unique<boardstest::BoardScene>();
        m_scene->expose(*engine);
    }

private:
    // A member, so the store and scope outlive the slot while the QML still uses them.
    std::unique_ptr<boardstest::BoardScene> m_scene;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(board_screens, BoardScreensSetup)

#include "board_screens_main.moc"
