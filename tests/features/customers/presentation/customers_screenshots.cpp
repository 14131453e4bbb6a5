// Renders the customer and quote screens over the test fixture and writes one PNG each into
// the folder given as the first argument: xvfb-run -a customers_screenshots <folder>.
#include "customers_screens_fixture.h"
#include "support/screenshot_display.h"
#include "support/screenshot_window.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the plugin by name so that a statically linked module stays in the program and the QML
// below can import it.
Q_IMPORT_QML_PLUGIN(Orvanel_CustomersPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

int main(int argc, char **argv)
{
    // Must run before QGuiApplication, which picks its platform when constructed. Exit code 2
    // tells a missing display apart from a failed rendering, which gives 1.
    if (!testsupport::prepareScreenshotDisplay("customers_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    state::ProviderContainer providers;
    // Declared after the container, so the models and the scope it owns are deleted before the
    // container is.
    QObject owner;
    customerstest::exposeCustomerScreens(*engine.rootContext(), providers, owner);

    const QString frame = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Customers\n"
                                         "ApplicationWindow { width: %1; height: %2; %3 }");
    // Each content string becomes the window's child object. Dialogs open themselves once
    // completed; the collection sheet is opened by a 200 ms timer, which lets the page load first.
    const struct {
        const char *file;
        int width;
        int height;
        const char *content;
    } shots[] = {
        {"customers_list.png", 1024, 720, "CustomerAccountsPage { anchors.fill: parent; scope: managerScope }"},
        {"quotes_page.png", 1024, 720, "QuotesPage { anchors.fill: parent; scope: managerScope }"},
        {"quote_draft_dialog.png", 900, 900, "QuoteDraftDialog { model: draftModel; Component.onCompleted: open() }"},
        {"quote_draft_dialog_1280x720.png", 1280, 720, "QuoteDraftDialog { model: draftModel; Component.onCompleted: open() }"},
        {"quote_export_sheet.png", 720, 480, "QuoteExportSheet { model: exportModel; Component.onCompleted: open() }"},
        {"account_detail_page.png", 1024, 720,
         "CustomerAccountDetailPage { anchors.fill: parent; scope: managerScope; customerId: \"k1\" }"},
        {"account_collection_sheet.png", 1024, 720,
         "CustomerAccountDetailPage { id: page; anchors.fill: parent; scope: managerScope; customerId: \"k1\";"
         " Timer { running: true; interval: 200; onTriggered: page.collect() } }"},
    };
    bool ok = true;
    for (const auto &shot : shots) {
        // The content goes in last, so a percent sign followed by a digit inside it could not be
        // taken for the width or height marker.
        const QString qml = frame.arg(shot.width).arg(shot.height).arg(QString::fromUtf8(shot.content));
        // The rendering stands left of && on purpose: with ok first, one failure would skip the
        // remaining pictures.
        ok = testsupport::renderWindowToFile(engine, qml, folder + QLatin1Char('/') + QString::fromUtf8(shot.file)) && ok;
    }
    return ok ? 0 : 1;
}
