#include "signed_in_scope.h"
#include "tests/support/quick_test_main.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Orvanel_GeneralSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// The settings hubs signed in as a staff member and as a manager.
class SettingsHubsSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("staffScope"), &signedIn(m_staff, "staff"));
        engine->rootContext()->setContextProperty(QStringLiteral("managerScope"), &signedIn(m_manager, "manager"));
    }

private:
    using SignedIn = generalsettingstest::SignedInScope;
    static shell::ProviderScope &signedIn(std::unique_ptr<SignedIn> &holder, const char *role)
    {
        holder = std::make_unique<SignedIn>(QString::fromLatin1(role));
        return holder->scope;
    }

    std::unique_ptr<SignedIn> m_staff;
    std::unique_ptr<SignedIn> m_manager;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(settings_hubs, SettingsHubsSetup)

#include "settings_hubs_quick_main.moc"
