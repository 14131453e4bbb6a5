/*
 * Starts the Qt Quick test program for the printer pages: once the QML engine exists, the setup
 * object hands the fixture's two scopes to the test QML as context properties.
 */
#include "printer_pages_fixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_PrintingPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

class PrinterPagesSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_fixture = std::make_unique<printingtest::PrinterPagesFixture>();
        engine->rootContext()->setContextProperty(QStringLiteral("managerScope"), &m_fixture->managerScope);
        engine->rootContext()->setContextProperty(QStringLiteral("staffScope"), &m_fixture->staffScope);
    }

private:
    // The context properties are raw pointers into this fixture, so it has to live on after
    // qmlEngineAvailable returns.
    std::unique_ptr<printingtest::PrinterPagesFixture> m_fixture;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(printer_pages, PrinterPagesSetup)

#include "printer_pages_quick_main.moc"
