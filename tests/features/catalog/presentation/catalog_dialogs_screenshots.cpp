// Renders the category dialog opened again after being left scrolled down, at 1280 x 720
// and 700 x 720, into the folder given as the first argument:
// xvfb-run -a -s "-screen 0 1920x1200x24" catalog_dialogs_screenshots <folder>.
#include "catalog_pages_world.h"

#include "support/screenshot_display.h"
#include "support/screenshot_window.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvanel_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

int main(int argc, char **argv)
{
    if (!testsupport::prepareScreenshotDisplay("catalog_dialogs_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    catalogtest::CatalogPagesWorld world;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("pageScope"), &world.scope);

    // Opened, scrolled to its end, closed, then opened again: the shot shows it at its top.
    const QString frame = QStringLiteral(
        "import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Catalog\n"
        "ApplicationWindow {\n"
        "  width: %1; height: 720\n"
        "  CatalogSettingsPage { id: page; anchors.fill: parent; scope: pageScope }\n"
        "  property var dialog: null\n"
        "  function findDialog() { for (let i = 0; i < page.contentData.length; ++i)\n"
        "      if (page.contentData[i].objectName === 'categoryDialog') return page.contentData[i]\n"
        "    return null }\n"
        "  property int step: 0\n"
        "  Timer { interval: 250; repeat: true; running: step < 3; onTriggered: {\n"
        "    if (step === 0) { page.openDialog(''); dialog = findDialog() }\n"
        "    else if (step === 1) { const flick = dialog.contentItem.children[0].contentItem;\n"
        "                           flick.contentY = flick.contentHeight - flick.height; dialog.close() }\n"
        "    else page.openDialog('')\n"
        "    ++step } }\n"
        "}");
    bool ok = true;
    for (const int width : {1280, 700}) {
        const QString file = folder + QStringLiteral("/catalog_category_dialog_reopened_%1.png").arg(width);
        ok = testsupport::renderWindowToFile(engine, frame.arg(width), file) && ok;
    }
    return ok ? 0 : 1;
}
