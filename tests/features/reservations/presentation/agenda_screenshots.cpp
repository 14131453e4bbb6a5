// Renders the agenda over the test fixture and writes its PNG files into the folder given as
// the first argument: xvfb-run -a reservations_screenshots <folder>.
#include "agenda_page_fixture.h"
#include "support/screenshot_display.h"
#include "support/screenshot_window.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvanel_ReservationsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

int main(int argc, char **argv)
{
    qputenv("TZ", QByteArrayLiteral("Europe/Paris"));
    if (!testsupport::prepareScreenshotDisplay("reservations_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    reservationstest::AgendaPageFixture agenda;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("agendaScope"), &agenda.scope);
    const QString frame = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Reservations\n"
                                         "ApplicationWindow { width: %1; height: %2; "
                                         "ReservationsPage { anchors.fill: parent; scope: agendaScope } }");
    const struct {
        const char *file;
        int width;
        int height;
    } shots[] = {{"reservations_agenda_1280x720.png", 1280, 720}, {"reservations_agenda_374.png", 374, 1100}};
    bool ok = true;
    for (const auto &shot : shots)
        ok = testsupport::renderWindowToFile(engine, frame.arg(shot.width).arg(shot.height), folder + QLatin1Char('/') + QString::fromUtf8(shot.file))
            && ok;
    return ok ? 0 : 1;
}
