#include "app/app_setup.h"

#include "app/startup/qt_french_texts.h"
#include "features/auth/presentation/branding_image_provider.h"

#include <QCoro/QCoroQml>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvanel_StartupPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_GatesPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_OrderingPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_UsersPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_PrintingPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ReservationsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_PaymentPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_CustomersPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_RestaurantPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_GeneralSettingsPlugin)

extern "C" Q_DECL_EXPORT void orvanel_app_setup(QQmlEngine *engine)
{
    // The start-up screens ask for the Basic style themselves; every other screen is Material.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Dialogs sit on the window's overlay, outside the root view that sets the theme's colours:
    // the style's own defaults must carry them too (AppTheme.light.primary).
    if (!qEnvironmentVariableIsSet("QT_QUICK_CONTROLS_MATERIAL_PRIMARY"))
        qputenv("QT_QUICK_CONTROLS_MATERIAL_PRIMARY", "#0F5C2E");
    if (!qEnvironmentVariableIsSet("QT_QUICK_CONTROLS_MATERIAL_ACCENT"))
        qputenv("QT_QUICK_CONTROLS_MATERIAL_ACCENT", "#0F5C2E");
    app::installQtFrenchTexts();
    QCoro::Qml::registerTypes();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->addImageProvider(QLatin1String(auth::BrandingImageProvider::id), new auth::BrandingImageProvider);
}
