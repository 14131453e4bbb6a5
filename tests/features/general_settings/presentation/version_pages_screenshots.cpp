// Renders the general settings pages (the version pages over the test fixture, the settings
// hubs signed in as a manager and as a staff member, the restaurant and cash-register pages of
// an administrator over an embedded store), one PNG per page into the folder given as the
// first argument: xvfb-run -a version_pages_screenshots <folder>.
#include "support/screenshot_display.h"
#include "support/screenshot_window.h"
#include "signed_in_scope.h"
#include "version_pages_fixture.h"

#include "support/run_task.h"

#include "core/session/session_providers.h"
#include "features/payment/data/cash_register_settings_repository.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "features/restaurant/data/restaurant_profile_repository.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// Makes the linker keep these statically linked modules; the QML built in main imports
// GeneralSettings and Restaurant by name.
Q_IMPORT_QML_PLUGIN(Orvanel_GeneralSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_RestaurantPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

namespace {

// An administrator's restaurant, filled in, on an embedded store.
void fillRestaurant(generalsettingstest::SignedInScope &admin, const std::shared_ptr<docdb::DocumentStore> &store)
{
    // Fills each profile field listed here so the restaurant page is drawn with content rather
    // than empty inputs.
    restaurant::RestaurantProfile profile;
    profile.name = QStringLiteral("Le Comptoir du Port");
    profile.tradeName = QStringLiteral("Comptoir du Port");
    profile.legalName = QStringLiteral("SAS Comptoir du Port");
    profile.phone = QStringLiteral("04 91 00 00 00");
    profile.email = QStringLiteral("contact@comptoir-du-port.fr");
    profile.addressLine1 = QStringLiteral("3 quai du Port");
    profile.postalCode = QStringLiteral("13002");
    profile.city = QStringLiteral("Marseille");
    profile.siren = QStringLiteral("123456789");
    profile.siret = QStringLiteral("12345678900012");
    // Saving is a coroutine; runTask drives it to its end, so the profile is stored before a page
    // reads it.
    testsupport::runTask(restaurant::RestaurantProfileRepository(store, QStringLiteral("r1")).save(profile));
    payment::CashRegisterSettings cash;
    cash.discountsEnabled = true;
    cash.maxDiscountPercent = 30;
    cash.cashDrawerEnabled = true;
    cash.cashDrawerIp = QStringLiteral("192.168.1.60");
    // Adds to the payment methods that the default settings already hold, if there are some,
    // instead of replacing them.
    cash.paymentMethods << payment::CashPaymentMethod{QStringLiteral("ticket_restaurant"), QStringLiteral("Ticket Restaurant"), true, false};
    testsupport::runTask(payment::CashRegisterSettingsRepository(store, QStringLiteral("r1")).save(cash));

    // The pages must read the same store and the same restaurant id, "r1", that the two saves
    // above used, or they would not find the data.
    admin.container.overrideWithValue(core::documentStoreProvider, store);
    admin.container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
    // Connects the profile stream to the repository, which is itself resolved from the store and
    // restaurant overrides above.
    admin.container.overrideWith(restaurant::restaurantProfileStreamProvider, [](state::Ref &ref) {
        return ref.watch(restaurant::restaurantProfileRepositoryProvider)->watch();
    });
}

} // namespace

// Exit codes: 0 when each page was written, 1 when at least one failed, 2 when the display could
// not be prepared.
int main(int argc, char **argv)
{
    // Has to come before QGuiApplication, whose constructor is where Qt picks its platform and
    // connects to the display.
    if (!testsupport::prepareScreenshotDisplay("version_pages_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to the current folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    generalsettingstest::VersionPagesFixture pages;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    generalsettingstest::SignedInScope manager(QStringLiteral("manager"));
    generalsettingstest::SignedInScope staff(QStringLiteral("staff"));
    generalsettingstest::SignedInScope admin(QStringLiteral("admin"));
    QTemporaryDir folderOfStore;
    fillRestaurant(admin, std::make_shared<docdb::SqliteDocumentStore>(folderOfStore.filePath(QStringLiteral("store.sqlite"))));
    // These property names are what the scope column of the shots table refers to; a name missing
    // here leaves the page without its scope.
    engine.rootContext()->setContextProperty(QStringLiteral("adminScope"), &admin.scope);
    engine.rootContext()->setContextProperty(QStringLiteral("pageScope"), &pages.scope);
    engine.rootContext()->setContextProperty(QStringLiteral("managerScope"), &manager.scope);
    engine.rootContext()->setContextProperty(QStringLiteral("staffScope"), &staff.scope);

    // Placeholders: %1 is the window height, %2 the page type and %3 the context property that
    // holds its scope. The width stays 1280 for all pages.
    const QString frame = QStringLiteral(
        "import QtQuick\nimport QtQuick.Controls\nimport Orvanel.GeneralSettings\nimport Orvanel.Restaurant\n"
        "ApplicationWindow { width: 1280; height: %1; %2 { anchors.fill: parent; scope: %3 } }");
    // One row per picture. The height is set page by page because a window only shows what fits in
    // it; SettingsPage appears twice, once per role, with a different scope and file name.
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
        {"restaurant_settings.png", 2000, "RestaurantSettingsPage", "adminScope"},
        {"cash_register_settings.png", 1450, "CashRegisterSettingsPage", "adminScope"},
    };
    bool ok = true;
    for (const auto &shot : shots) {
        // The first arg replaces %1 and the second call fills %2 and %3 together. The first row
        // becomes a window of height 1350 containing AppVersionPage with scope: pageScope.
        const QString qml = frame.arg(shot.height).arg(QString::fromUtf8(shot.page), QString::fromUtf8(shot.scope));
        // The render call stands left of && so it runs even after an earlier failure; with ok
        // first, one bad page would skip the rest.
        ok = testsupport::renderWindowToFile(engine, qml, folder + QLatin1Char('/') + QString::fromUtf8(shot.file)) && ok;
    }
    return ok ? 0 : 1;
}
