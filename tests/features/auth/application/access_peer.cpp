// A second program on the same embedded database: an administrator who switches a member
// off or approves an access request, then exits. Used by the two-process access tests.
//   access_peer <database> <data folder> <admin e-mail> <password> deactivate|approve <restaurant> <user id>
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/auth/data/auth_repository.h"
#include "platform/auth/sqlite_auth_service.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

// Signs in as the administrator, performs one action and reports the outcome through the exit
// code: 0 when it succeeded, 1 when an operation threw, 2 for a wrong argument count or an unknown
// action. There is no call to exec; runTask carries each asynchronous operation to its end.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so the seven documented ones make eight.
    if (args.size() != 8) {
        QTextStream(stderr) << "usage: access_peer <database> <data> <e-mail> <password> <action> <restaurant> <uid>\n";
        return 2;
    }
    const QString &database = args[1];
    const QString &action = args[5];
    const QString &restaurantId = args[6];
    const QString &userId = args[7];
    try {
        // Declared before the account service that receives it, so it is destroyed after that
        // service.
        kvstore::FileKeyValueStore local(args[2]);
        auto auth = std::make_shared<auth::SqliteAuthService>(database, local);
        auto store = std::make_shared<docdb::SqliteDocumentStore>(database);
        // Must come before the repository calls, which act as the account signed in on this
        // service.
        testsupport::runTask(auth->signInWithEmailAndPassword(args[3], args[4]));
        auto repository = std::make_shared<auth::AuthRepository>(auth, store, restaurantId,
                                                                  std::make_shared<core::SystemClock>(),
                                                                  std::make_shared<core::SystemTimerFactory>());
        if (action == QLatin1String("deactivate")) {
            testsupport::runTask(repository->updateUserActiveStatus(false, userId));
        } else if (action == QLatin1String("approve")) {
            // The role is fixed to manager, and the calling test expects exactly that role; the
            // empty fields set nothing new.
            testsupport::runTask(repository->approveAccessRequest(
                {.displayName = {}, .jobTitle = {}, .phone = {}, .role = QStringLiteral("manager"), .userId = userId}));
        } else {
            QTextStream(stderr) << "unknown action " << action << '\n';
            return 2;
        }
    } catch (const std::exception &error) {
        QTextStream(stderr) << error.what() << '\n';
        return 1;
    }
    return 0;
}
