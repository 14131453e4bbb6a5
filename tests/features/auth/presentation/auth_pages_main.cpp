/*
 * Entry point of the QML tests for the auth pages. The setup object prepares the engine with a
 * warning counter, an import path and the logo's image provider, then registers a function that
 * gives a provider container a fixed session and a scanner factory, so the pages find an account
 * without anyone signing in.
 */
#include "support/build_paths.h"
#include "tests/core/widgets/quick_test_scope.h"

#include "core/session/session_providers.h"
#include "features/auth/presentation/branding_image_provider.h"
#include "platform/camera/barcode_scanner_provider.h"
#include "platform/camera/plugin_scanner_factory.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

// A statically linked QML plugin has to be imported by name, or the engine cannot load its module.
Q_IMPORT_QML_PLUGIN(Orvanel_AuthPlugin)

// A signed-in account without an active restaurant, attached to two restaurants.
class AuthPagesSetup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test looks this slot up by name and signature, so a renamed slot would silently not
    // run.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine takes ownership of the provider.
        engine->addImageProvider(QLatin1String(auth::BrandingImageProvider::id), new auth::BrandingImageProvider);
        testsupport::registerTestScope([](state::ProviderContainer &container) {
            core::AppSession session;
            session.status = core::AppSessionStatus::noRestaurantSelected;
            session.uid = QStringLiteral("u-1");
            session.restaurantIds = {QStringLiteral("r-nord"), QStringLiteral("r-sud")};
            container.overrideWithValue(core::appSessionProvider, session);
            container.overrideWithValue(camera::barcodeScannerFactoryProvider,
                                        std::shared_ptr<camera::BarcodeScannerFactory>(
                                            std::make_shared<camera::PluginScannerFactory>(testsupport::buildPath("ORVANEL_CAMERA_PLUGIN"))));
        });
    }
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(auth_pages, AuthPagesSetup)

#include "auth_pages_main.moc"
