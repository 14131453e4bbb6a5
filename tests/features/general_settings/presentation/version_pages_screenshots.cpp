// Renders the general settings pages (the version pages over the test fixture, the settings
// hubs signed in as a manager and as a staff member), one PNG per page into the folder given
// as the first argument: xvfb-run -a version_pages_screenshots <folder>.
#include "support/screenshot_display.h"
#include "support/screenshot_window.h"
#include "signed_in_scope.h"
#include "version_pages_fixture.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvanel_GeneralSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

int main(int argc, char **argv)
{
    if (!testsupport::prepareScreenshotDisplay("version_pages_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    generalsettingstest::VersionPagesFixture pages;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    generalsettingstest::SignedInScope manager(QStringLiteral("manager"));
    generalsettingstest::SignedInScope staff(QStringLiteral("staff"));
    engine.rootContext()->setContextProperty(QStringLiteral("pageScope"), &pages.scope);
    engine.rootContext()->setContextProperty(QStringLiteral("managerScope"), &manager.scope);
    engine.rootContext()->setContextProperty(QStringLiteral("staffScope"), &staff.scope);

    const QString frame = QStringLiteral(
        "import QtQuick\nimport QtQuick.Controls\nimport Orvanel.GeneralSettings\n"
        "ApplicationWindow { width: 1280; height: %1; %2 { anchors.fill: parent; scope: %3 } }");
    const struct {
        const char *file;
        int height;
        const char *page;
        const char *scope;
    } shots[] = {
        {"app_version.png", 1350, "AppVersionPage", "pageScope"},
        {"app_update_required.png", 720, "AppUpdateRequiredPage", "pageScope"},
        {"settings_hub.png", 860, "SettingsPage", "managerScope"},
        {"settings_hub_staff.png", 760, "SettingsPage", "staffScope"},
        {"point_of_sale_settings.png", 1000, "PointOfSaleSettingsPage", "managerScope"},
    };
    bool ok = true;
    for (const auto &shot : shots) {
        const QString qml = frame.arg(shot.height).arg(QString::fromUtf8(shot.page), QString::fromUtf8(shot.scope));
        ok = testsupport::renderWindowToFile(engine, qml, folder + QLatin1Char('/') + QString::fromUtf8(shot.file)) && ok;
    }
    return ok ? 0 : 1;
}
