/*
 * Plays two installations that share one account database, each with its own folder for the
 * signed-in session. An account created at the first is found again there after its plug-in is
 * rebuilt, while the second starts signed out and must sign in with the same password.
 */
#include "platform/auth/auth_service.h"
#include "platform/plugins/embedded/embedded_authentication_plugin.h"
#include "platform/plugins/embedded/embedded_database_plugin.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

// Accounts live in the shared database; the kept session in each installation's folder.
TEST(EmbeddedAuthenticationPlugin, SharesAccountsAndKeepsTheSessionPerInstallation)
{
    QTemporaryDir dir;
    const QString databasePath = dir.filePath(QStringLiteral("orvanel.sqlite"));
    plugins::EmbeddedDatabasePlugin database(databasePath);
    runTask(database.initializeApp({}));

    const QString email = QStringLiteral("lou@example.com");
    const QString password = QStringLiteral("secret-42");
    {
        // The scope destroys the plug-in, so the next one on the same folder can know the session
        // only from what was kept there.
        plugins::EmbeddedAuthenticationPlugin till1(databasePath, dir.filePath(QStringLiteral("till-1")));
        auto service = till1.authService();
        ASSERT_NE(service, nullptr);
        // Repeated calls give the same service, so its callers share one signed-in state.
        EXPECT_EQ(till1.authService(), service);
        runTask(service->createUserWithEmailAndPassword(email, password));
    }

    plugins::EmbeddedAuthenticationPlugin till1Again(databasePath, dir.filePath(QStringLiteral("till-1")));
    runTask(till1Again.authService()->restoreSession());
    // Must stop the test on failure, because the user is dereferenced at the end.
    ASSERT_TRUE(till1Again.authService()->currentUser().has_value());

    plugins::EmbeddedAuthenticationPlugin till2(databasePath, dir.filePath(QStringLiteral("till-2")));
    runTask(till2.authService()->restoreSession());
    EXPECT_FALSE(till2.authService()->currentUser().has_value());
    const auto user = runTask(till2.authService()->signInWithEmailAndPassword(email, password));
    // The same uid shows that both folders lead to one account and not to two with the same
    // address.
    EXPECT_EQ(user.uid, till1Again.authService()->currentUser()->uid);
}

} // namespace
