/*
 * Entry point for the QML tests of the shell screens. When an engine is ready, the setup puts
 * fixed values in place of the session, profile, sign-in and table providers, and QML reaches them
 * through the TestScope singleton.
 */
#include "tests/core/widgets/quick_test_scope.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/orders/application/room_order_providers.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_ShellPlugin)

namespace {

// Builds an open table whose single line names one printer role; the fields not set here keep
// their defaults.
orders::RoomTableState tableWithPendingLine()
{
    orders::RoomTableState table;
    table.id = QStringLiteral("t1");
    table.isOpen = true;
    orders::RoomOrderLine line;
    line.printerRoles = {QStringLiteral("cuisine")};
    table.lines = {line};
    return table;
}

} // namespace

// A signed-out session, a known account without a profile, and one table with a line to send.
class ShellScreensSetup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test finds this slot by its name, so it must not be renamed. It can run for more
    // than one engine, but registerTestScope applies the overrides the first time only, so later
    // engines share the same container.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        testsupport::registerTestScope([](state::ProviderContainer &container) {
            container.overrideWithValue(core::appSessionProvider, core::AppSession::signedOut());
            container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>());
            auth::AuthUser user;
            user.uid = QStringLiteral("u-1");
            user.email = QStringLiteral("lea@example.fr");
            container.overrideWithValue(auth::authStateChangesProvider, std::optional<auth::AuthUser>(user));
            container.overrideWithValue(orders::roomTablesProvider, QList<orders::RoomTableState>{tableWithPendingLine()});
        });
    }
};

QUICK_TEST_MAIN_WITH_SETUP(shell_screens, ShellScreensSetup)

#include "shell_screens_main.moc"
