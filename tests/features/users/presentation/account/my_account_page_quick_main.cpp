/*
 * Starts the Qt Quick tests of the account pages and gives their QML two ready-made scopes,
 * signedInScope and nobodyScope. Each wraps its own container in which the profile provider is
 * replaced by a fixed value, so the pages need neither a store nor a sign-in.
 */
#include "features/auth/application/auth_providers.h"

#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

// Statically linked QML plugins have to be imported by name, or the engine cannot load their
// modules.
Q_IMPORT_QML_PLUGIN(Orvanel_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// One scope with a signed-in manager whose profile has no e-mail, one with nobody signed in.
class MyAccountPageSetup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test calls this slot by its name, before the test files load, so keep the
    // signature.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auth::AppUserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.displayName = QStringLiteral("Lea Martin");
        profile.username = QStringLiteral("lea.m");
        profile.phone = QStringLiteral("0600000000");
        profile.jobTitle = QStringLiteral("Serveuse");
        profile.role = QStringLiteral("manager");
        profile.provider = QStringLiteral("google.com");
        profile.restaurantId = QStringLiteral("r1");
        m_signedIn.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));
        // An empty optional means nobody is signed in, which differs from a profile with empty
        // fields.
        m_nobody.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>());
        engine->rootContext()->setContextProperty(QStringLiteral("signedInScope"), &m_signedInScope);
        engine->rootContext()->setContextProperty(QStringLiteral("nobodyScope"), &m_nobodyScope);
    }

private:
    state::ProviderContainer m_signedIn;
    state::ProviderContainer m_nobody;
    // The scopes refer to the containers, so they stay declared after them.
    view_model::ProviderScope m_signedInScope{m_signedIn};
    view_model::ProviderScope m_nobodyScope{m_nobody};
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(settings_account_pages, MyAccountPageSetup)

#include "my_account_page_quick_main.moc"
