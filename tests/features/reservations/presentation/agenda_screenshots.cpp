// Renders the agenda, its calendar and add dialogs and the settings page over the test fixture
// and writes their PNG files into the folder given as the first argument: xvfb-run -a reservations_screenshots <folder>.
#include "agenda_page_fixture.h"
#include "features/reservations/application/agenda_providers.h"
#include "support/screenshot_display.h"
#include "support/screenshot_window.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// In a static build these macros reference the plugins so that the linker keeps them; without them
// the QML imports below could not find their modules.
Q_IMPORT_QML_PLUGIN(Orvanel_ReservationsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

int main(int argc, char **argv)
{
    // Set before anything else runs, so that local times come out the same on a machine in another
    // time zone.
    qputenv("TZ", QByteArrayLiteral("Europe/Paris"));
    // Comes before QGuiApplication, which connects to the display in its constructor. Exit code 2
    // tells a display failure apart from a failed picture, which gives 1.
    if (!testsupport::prepareScreenshotDisplay("reservations_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Declared before the engine and so destroyed after it: the context property below is a plain
    // pointer that the engine does not own, and QML objects may still refer to it until the engine
    // is gone.
    reservationstest::AgendaPageFixture agenda;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("agendaScope"), &agenda.scope);
    const QString imports = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Reservations\n");
    const QString agendaWindow = QStringLiteral("ApplicationWindow { width: %1; height: %2; "
                                          "ReservationsPage { anchors.fill: parent; scope: agendaScope } }");
    // The agenda behind a dialog opened at once.
    const QString withDialog = QStringLiteral("ApplicationWindow { width: %1; height: %2; "
                                              "ReservationsPage { anchors.fill: parent; scope: agendaScope } "
                                              "%3 { scope: agendaScope; %4 Component.onCompleted: open() } }");
    // JavaScript months count from zero, so 5 is June and this is Friday 13 June 2025.
    const QString friday = QStringLiteral("new Date(2025, 5, 13)");
    // In the dialog entries the two single arg() calls fill %1 and %2 with the size, then the
    // two-argument call fills %3 with the dialog type and %4 with its day property.
    const struct {
        const char *file;
        QString qml;
    } shots[] = {
        {"reservations_agenda_1280x720.png", agendaWindow.arg(1280).arg(720)},
        {"reservations_agenda_374.png", agendaWindow.arg(374).arg(1100)},
        {"reservations_calendar.png",
         withDialog.arg(1280).arg(900).arg(QStringLiteral("ReservationCalendarDialog"), QStringLiteral("selectedDay: ") + friday + QLatin1Char(';'))},
        {"reservations_add_dialog.png",
         withDialog.arg(1280).arg(800).arg(QStringLiteral("AddReservationDialog"), QStringLiteral("initialDay: ") + friday + QLatin1Char(';'))},
        {"reservations_time_picker.png",
         QStringLiteral("ApplicationWindow { width: 1280; height: 720; "
                        "TimePicker24 { hour: 20; minute: 15; Component.onCompleted: open() } }")},
        {"reservations_settings_page.png",
         QStringLiteral("ApplicationWindow { width: 1280; height: 1900; "
                        "ReservationSettingsPage { anchors.fill: parent; scope: agendaScope } }")},
    };
    bool ok = true;
    // The rendering call stands to the left of &&, so one failed picture does not stop the later
    // ones from being written.
    for (const auto &shot : shots)
        ok = testsupport::renderWindowToFile(engine, imports + shot.qml, folder + QLatin1Char('/') + QString::fromUtf8(shot.file))
            && ok;
    // The same agenda while a search runs over every day.
    agenda.container.read(reservations::reservationsViewControllerProvider)->setSearchQuery(QStringLiteral("mar"));
    // Taken last because the query stays set in the shared container and would filter the agenda
    // in any picture rendered after it.
    ok = testsupport::renderWindowToFile(engine, imports + agendaWindow.arg(1280).arg(720),
                                         folder + QStringLiteral("/reservations_agenda_search_1280x720.png"))
        && ok;
    return ok ? 0 : 1;
}
