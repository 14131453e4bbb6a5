// Renders the printer pages over the test fixture and writes one PNG per page into the
// folder given as the first argument: xvfb-run -a printer_pages_screenshots <folder>.
#include "support/screenshot_display.h"
#include "support/screenshot_window.h"
#include "printer_pages_fixture.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Orvanel_PrintingPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

namespace {


} // namespace

int main(int argc, char **argv)
{
    // Runs before QGuiApplication is built, because Qt chooses its platform plugin in that
    // constructor. Exit code 2 tells a display problem from a failed render, which gives 1.
    if (!testsupport::prepareScreenshotDisplay("printer_pages_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Declared before the engine and so destroyed after it: the pageScope property points into
    // this fixture.
    printingtest::PrinterPagesFixture pages;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("pageScope"), &pages.managerScope);

    // The markers stand for the window height (%1), the page type (%2) and its extra properties
    // (%3).
    const QString frame = QStringLiteral(
        "import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Printing\n"
        "ApplicationWindow { width: 1280; height: %1; %2 { anchors.fill: parent; scope: pageScope; %3 } }");
    const struct {
        const char *file;
        int height;
        const char *page;
        const char *properties;
    } shots[] = {
        {"devices_and_printers.png", 720, "DevicesAndPrintersPage", ""},
        {"printer_role_settings.png", 1500, "PrinterRoleSettingsPage",
         "role: 'caisse'; pageTitle: 'Imprimante Caisse'; pageSubtitle: 'Configuration de imprimante caisse.'"},
        {"printer_ticket_layout.png", 2600, "PrinterTicketLayoutPage",
         "role: 'cuisine'; pageTitle: 'Mise en page - Ticket Cuisine'; "
         "pageSubtitle: 'Reglez la taille des informations critiques sur les tickets cuisine.'"},
        {"printer_queue.png", 1100, "PrinterQueuePage", ""},
    };
    bool ok = true;
    for (const auto &shot : shots) {
        // The first arg() fills %1, then the two-text form fills %2 and %3 in a single pass, so a
        // marker inside those texts would not be replaced again. The last shot gives height 1100
        // and PrinterQueuePage with no extra properties.
        const QString qml = frame.arg(shot.height).arg(QString::fromUtf8(shot.page), QString::fromUtf8(shot.properties));
        // The render call stands left of &&, so the remaining pages are still rendered after one
        // has failed.
        ok = testsupport::renderWindowToFile(engine, qml, folder + QLatin1Char('/') + QString::fromUtf8(shot.file)) && ok;
    }
    return ok ? 0 : 1;
}
