// Renders the orders page over the sample sessions and writes one PNG per view into the
// folder given as the first argument: xvfb-run -a orders_page_screenshots <folder>.
#include "support/screenshot_display.h"
#include "support/screenshot_window.h"
#include "orders_page_fixture.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvanel_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

int main(int argc, char **argv)
{
    if (!testsupport::prepareScreenshotDisplay("orders_page_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    // Each view once the stored filters are back (they bring the tickets workspace back).
    const QString frame = QStringLiteral(
        "import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Workspace\n"
        "ApplicationWindow { width: %1; height: %2\n"
        "  OrdersPage { id: page; anchors.fill: parent; scope: pageScope }\n"
        "  Timer { running: page.model.ready; interval: 200; onTriggered: { %3 } } }");
    const struct {
        const char *file;
        int width, height;
        const char *then;
    } shots[] = {
        {"orders_cash_1280x720.png", 1280, 720, "page.model.setWorkspace(0)"},
        {"orders_list_1280x720.png", 1280, 720, ""},
        {"orders_detail_sheet_1280x720.png", 1280, 720, "page.model.detailSheetRequested('table_4b')"},
        {"orders_list_side_panel_1600x1200.png", 1600, 1200, "page.model.detail.select('table_4b')"},
        {"ticket_detail_panel_1280x720.png", 1280, 720, "page.model.detail.select('table_4b')"},
    };
    bool ok = true;
    for (const auto &shot : shots) {
        // A fresh page and store for each view: nothing one view changed shows in the next.
        workspacetest::OrdersPageFixture pages;
        pages.turnDrawerAndDiscountsOn();
        engine.rootContext()->setContextProperty(QStringLiteral("pageScope"), &pages.scope);
        const QString qml = frame.arg(shot.width).arg(shot.height).arg(QString::fromUtf8(shot.then));
        ok = testsupport::renderWindowToFile(engine, qml, folder + QLatin1Char('/') + QString::fromUtf8(shot.file)) && ok;
    }
    return ok ? 0 : 1;
}
