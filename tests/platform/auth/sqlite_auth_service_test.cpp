/*
 * Runs SqliteAuthService against real files in a temporary directory, from account creation to
 * sign-out. Accounts sit in a SQLite database, while a device keeps its session in a box of its
 * own key-value store, so a second service over the same database with another store plays a
 * second device. Calls return coroutine tasks, which runTask drives to a result and failureCode
 * turns into an error code. Time moves only when a test assigns now, and restart() drops the
 * objects but keeps the files, so whatever is known afterwards was read from disk.
 */
#include "platform/auth/auth_error.h"
#include "platform/auth/session_tokens.h"
#include "platform/auth/sqlite_auth_service.h"
#include "platform/kvstore/file_key_value_store.h"

#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

namespace auth {
// Readable failures instead of byte dumps.
void PrintTo(const AuthUser &user, std::ostream *out)
{
    *out << user.uid.toStdString() << " <" << user.email.value_or(QStringLiteral("-")).toStdString() << "> \""
         << user.displayName.value_or(QStringLiteral("-")).toStdString() << "\" verified=" << user.emailVerified
         << " providers=" << user.providerIds.join(QLatin1Char(',')).toStdString();
}
} // namespace auth

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString, which is not the global one when Qt is built with a namespace.
QT_BEGIN_NAMESPACE
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using auth::AuthUser;
using auth::OutboxMessage;
using auth::SqliteAuthService;
using docdb::CloudError;
using testsupport::runTask;

namespace {

// Already trimmed and in lower case, the form the service returns, so results can be compared with
// it directly.
const QString chefEmail = QStringLiteral("chef@bistro.fr");
const QString chefPassword = QStringLiteral("Tr3s-Secret!");

// Runs the task and yields the code of the auth error it throws, or an empty text.
template <typename T>
QString failureCode(QCoro::Task<T> task)
{
    // Only CloudError is caught; another exception passes through and fails the test. An empty
    // result therefore means that the task succeeded.
    try {
        runTask(std::move(task));
    } catch (const CloudError &error) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that yields a QString.
        EXPECT_EQ(error.tag(), auth::authErrorTag);
        return error.code();
    }
    return {};
}

class SqliteAuthServiceTest : public ::testing::Test {
protected:
    // Called from the constructor body, when dir and now are already initialised; restart() needs
    // both.
    SqliteAuthServiceTest() { restart(); }

    // A new run of the program: fresh store and service over the same files.
    void restart()
    {
        // The service was built over the store, so it has to go before the store is replaced.
        service.reset();
        store = std::make_unique<kvstore::FileKeyValueStore>(dir.filePath(QStringLiteral("data")));
        // The lambda reads the member at each call, so a test moves the service's clock just by
        // assigning now.
        service = std::make_unique<SqliteAuthService>(databasePath(), *store, [this] { return now; });
    }

    QString databasePath() const { return dir.filePath(QStringLiteral("orvanel.sqlite")); }

    // Opens the box in the current store; after restart() that is the new store, so the keys seen
    // are those read back from disk.
    std::shared_ptr<kvstore::Box> sessionBox() { return runTask(store->openBox(SqliteAuthService::sessionBoxName)); }

    AuthUser createChef() { return runTask(service->createUserWithEmailAndPassword(chefEmail, chefPassword)); }

    // Changes the database through a connection of its own, as another program would. It returns
    // void because ASSERT_EQ demands it.
    void execSql(const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &db), SQLITE_OK);
        // The service may hold a lock on the same file; wait up to five seconds instead of failing
        // at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    QByteArray databaseBytes() const
    {
        QByteArray bytes;
        // In WAL mode, recent commits stay in the -wal file until a checkpoint, so the main file
        // alone could miss the rows just written. A file that cannot be opened adds nothing.
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(databasePath() + suffix);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

    // Declared first so that it is destroyed last: service and store are gone before the directory
    // is deleted.
    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    std::unique_ptr<kvstore::FileKeyValueStore> store;
    std::unique_ptr<SqliteAuthService> service;
};

TEST_F(SqliteAuthServiceTest, CreatedAccountIsSignedInAndCanSignInAgain)
{
    const AuthUser created =
        runTask(service->createUserWithEmailAndPassword(QStringLiteral("  Chef@Bistro.FR "), chefPassword));
    EXPECT_EQ(created.email, chefEmail);
    EXPECT_EQ(created.uid.size(), 20);
    EXPECT_FALSE(created.displayName.has_value());
    EXPECT_FALSE(created.emailVerified);
    EXPECT_EQ(created.providerIds, QStringList{QStringLiteral("password")});
    EXPECT_EQ(service->currentUser(), created);

    runTask(service->signOut());
    EXPECT_FALSE(service->currentUser().has_value());
    const AuthUser signedIn =
        runTask(service->signInWithEmailAndPassword(QStringLiteral(" CHEF@bistro.fr"), chefPassword));
    EXPECT_EQ(signedIn, created);
    EXPECT_EQ(service->currentUser(), created);
}

TEST_F(SqliteAuthServiceTest, FailuresCarryTheirCodeAndSignNobodyIn)
{
    createChef();
    // Creating the account signed it in; without this sign-out the checks for no current user
    // below would fail from the start.
    runTask(service->signOut());
    using Attempt = std::function<QCoro::Task<AuthUser>()>;
    // Builds a deferred call, so that the attempt starts inside the loop under its own trace. The
    // texts are copied because the parameters are gone by the time it runs.
    const auto signIn = [this](QString email, QString password) -> Attempt {
        return [=, this] { return service->signInWithEmailAndPassword(email, password); };
    };
    const auto create = [this](QString email, QString password) -> Attempt {
        return [=, this] { return service->createUserWithEmailAndPassword(email, password); };
    };
    // Each case has one thing wrong: the taken address comes with a long enough password, and the
    // address without a dot with six characters, one more than the refused "12345". Only two cases
    // are wrong passwords for chefEmail, too few to reach the limit of five.
    const QList<std::tuple<const char *, Attempt, QString>> cases{
        // An unknown address answers like a wrong password.
        {"unknown e-mail", signIn(QStringLiteral("nobody@bistro.fr"), chefPassword), auth::codes::invalidCredential},
        {"other case", signIn(chefEmail, chefPassword.toLower()), auth::codes::invalidCredential},
        {"password not trimmed", signIn(chefEmail, chefPassword + QLatin1Char(' ')), auth::codes::invalidCredential},
        {"sign-in without @", signIn(QStringLiteral("chef.bistro.fr"), chefPassword), auth::codes::invalidEmail},
        {"address taken", create(QStringLiteral(" CHEF@Bistro.fr"), QStringLiteral("autre-secret")),
         auth::codes::emailAlreadyInUse},
        {"five characters", create(QStringLiteral("new@bistro.fr"), QStringLiteral("12345")), auth::codes::weakPassword},
        {"no domain dot", create(QStringLiteral("new@bistro"), QStringLiteral("123456")), auth::codes::invalidEmail},
    };
    for (const auto &[name, attempt, code] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureCode(attempt()), code);
        EXPECT_FALSE(service->currentUser().has_value());
    }
    // Sign-out emptied the box, and none of the failed attempts wrote a session into it.
    EXPECT_TRUE(sessionBox()->keys().isEmpty());
}

TEST_F(SqliteAuthServiceTest, SixthAttemptIsRefusedForFifteenMinutes)
{
    createChef();
    runTask(service->signOut());
    // The fifteen minutes run from here, not from the last failure. The failures fall at 0, 10,
    // 20, 30 and 40 seconds, and the sixth attempt comes at 50.
    const QDateTime firstFailure = now;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_EQ(failureCode(service->signInWithEmailAndPassword(chefEmail, QStringLiteral("mauvais"))),
                  auth::codes::invalidCredential);
        now = now.addSecs(10);
        // A restart of the program does not clear the count.
        restart();
    }

    // Refused before the password is checked, even the right one; other addresses are not held.
    EXPECT_EQ(failureCode(service->signInWithEmailAndPassword(chefEmail, chefPassword)), auth::codes::tooManyRequests);
    // An address without an account still gets the ordinary refusal, so the hold belongs to the
    // address and not to the device.
    EXPECT_EQ(failureCode(service->signInWithEmailAndPassword(QStringLiteral("autre@bistro.fr"), chefPassword)),
              auth::codes::invalidCredential);

    // At 899 seconds the address is still held; at 900 the right password passes, although the
    // fifth failure is only 860 seconds old and two attempts were refused meanwhile. Refused
    // attempts do not prolong the hold.
    now = firstFailure.addSecs(15 * 60 - 1);
    EXPECT_EQ(failureCode(service->signInWithEmailAndPassword(chefEmail, chefPassword)), auth::codes::tooManyRequests);
    now = firstFailure.addSecs(15 * 60);
    EXPECT_EQ(failureCode(service->signInWithEmailAndPassword(chefEmail, chefPassword)), QString());
    EXPECT_TRUE(service->currentUser().has_value());
}

TEST_F(SqliteAuthServiceTest, ConcurrentAttemptsAreCountedOneAfterAnother)
{
    createChef();
    runTask(service->signOut());
    // All started before any of them is answered; a second program on the same file counts along.
    kvstore::FileKeyValueStore otherStore(dir.filePath(QStringLiteral("other")));
    SqliteAuthService other(databasePath(), otherStore, [this] { return now; });
    // QCoro tasks start running when they are created, so the calls overlap before the first
    // result is awaited.
    std::vector<QCoro::Task<AuthUser>> attempts;
    for (int i = 0; i < 30; ++i) {
        // Even numbers go to one service and odd ones to the other, fifteen each.
        SqliteAuthService &device = i % 2 == 0 ? *service : other;
        attempts.push_back(device.signInWithEmailAndPassword(chefEmail, QStringLiteral("mauvais-%1").arg(i)));
    }
    QMap<QString, int> codes;
    for (auto &attempt : attempts)
        ++codes[failureCode(std::move(attempt))];
    // Five in all, not five per service: were the count kept in each object, ten attempts would
    // get as far as the password check.
    const QMap<QString, int> expected{{auth::codes::invalidCredential, 5}, {auth::codes::tooManyRequests, 25}};
    EXPECT_EQ(codes, expected);
}

TEST_F(SqliteAuthServiceTest, PasswordResetEndsEveryKeptSession)
{
    createChef();
    // A separate store gives the second device its own session box, so both devices hold a kept
    // session when the password changes.
    kvstore::FileKeyValueStore otherStore(dir.filePath(QStringLiteral("other")));
    auto other = std::make_unique<SqliteAuthService>(databasePath(), otherStore, [this] { return now; });
    runTask(other->signInWithEmailAndPassword(chefEmail, chefPassword));

    EXPECT_EQ(failureCode(service->resetPassword(QStringLiteral("nobody@bistro.fr"), QStringLiteral("Nouveau-1"))),
              auth::codes::userNotFound);
    runTask(service->resetPassword(QStringLiteral(" Chef@Bistro.fr"), QStringLiteral("Nouveau-1")));

    // Neither device is told of the reset. Each finds out when it restores: its stored session is
    // no longer accepted, and it starts with nobody signed in.
    restart();
    runTask(service->restoreSession());
    EXPECT_FALSE(service->currentUser().has_value());
    other = std::make_unique<SqliteAuthService>(databasePath(), otherStore, [this] { return now; });
    runTask(other->restoreSession());
    EXPECT_FALSE(other->currentUser().has_value());
    // The old password stops working at the same time as the sessions, and the new one is
    // accepted.
    EXPECT_EQ(failureCode(service->signInWithEmailAndPassword(chefEmail, chefPassword)), auth::codes::invalidCredential);
    EXPECT_EQ(runTask(service->signInWithEmailAndPassword(chefEmail, QStringLiteral("Nouveau-1"))).email, chefEmail);
}

TEST_F(SqliteAuthServiceTest, SessionSurvivesRestartUntilSignOut)
{
    const AuthUser created = createChef();
    runTask(service->updateDisplayName(QStringLiteral("Chef Paul")));

    restart();
    // The spy has to be attached after restart(), which replaces the service object, and before
    // restoreSession(), whose single token signal it counts.
    QSignalSpy tokenSpy(service.get(), &auth::AuthService::idTokenChanged);
    // Building the service does not sign anyone in; the kept session counts only once
    // restoreSession() has run.
    EXPECT_FALSE(service->currentUser().has_value());
    runTask(service->restoreSession());
    ASSERT_TRUE(service->currentUser().has_value());
    EXPECT_EQ(service->currentUser()->uid, created.uid);
    EXPECT_EQ(service->currentUser()->displayName, QStringLiteral("Chef Paul"));
    EXPECT_EQ(tokenSpy.count(), 1);

    runTask(service->signOut());
    EXPECT_TRUE(sessionBox()->keys().isEmpty());
    restart();
    runTask(service->restoreSession());
    EXPECT_FALSE(service->currentUser().has_value());
}

TEST_F(SqliteAuthServiceTest, KeptSessionThatDoesNotMatchIsForgotten)
{
    // Each case overwrites one entry of a valid kept session with a value of the right form that
    // does not belong to it; the false uid has twenty characters like a real one.
    const struct {
        const char *name;
        QString key;
        QString value;
    } cases[] = {
        {"other secret", QStringLiteral("refresh_secret"), auth::newSessionSecret()},
        {"other account", QStringLiteral("uid"), QStringLiteral("AAAAAAAAAAAAAAAAAAAA")},
    };
    createChef();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a new session. In the second pass nobody is signed in any more, so
        // this also shows that signing out then does not fail.
        runTask(service->signOut());
        runTask(service->signInWithEmailAndPassword(chefEmail, chefPassword));
        runTask(sessionBox()->put(c.key, c.value));
        restart();
        runTask(service->restoreSession());
        EXPECT_FALSE(service->currentUser().has_value());
        EXPECT_TRUE(sessionBox()->keys().isEmpty());
    }
}

TEST_F(SqliteAuthServiceTest, UnreadableKeptSessionIsReportedNotDropped)
{
    createChef();
    // The service goes first so that it no longer uses the box; the store stays, as it gives the
    // file's path.
    service.reset();
    QFile box(store->boxFilePath(SqliteAuthService::sessionBoxName));
    ASSERT_TRUE(box.open(QIODevice::WriteOnly));
    box.write("\xff not a box");
    // Closing flushes the bytes to disk, where the restarted store will read them.
    box.close();

    restart();
    EXPECT_EQ(failureCode(service->restoreSession()), auth::codes::internal);
    EXPECT_FALSE(service->currentUser().has_value());
    ASSERT_TRUE(box.open(QIODevice::ReadOnly));
    // The file is left byte for byte as it was: a box that cannot be read gives an error, whereas
    // a readable session that does not match is erased.
    EXPECT_EQ(box.readAll(), QByteArray("\xff not a box"));
}

TEST_F(SqliteAuthServiceTest, AddressChecksGoToTheOutboxAndResetsSayNoMailLeaves)
{
    EXPECT_EQ(failureCode(service->sendEmailVerification()), auth::codes::noCurrentUser);
    const AuthUser chef = createChef();
    // Taken before the clock moves on by 90 seconds, so the outbox entry must carry the time of
    // the request, not that of the reading.
    const QDateTime verifiedAt = now;
    runTask(service->sendEmailVerification());
    runTask(service->signOut());
    now = now.addSecs(90);
    // No relay on one machine: a reset is refused as such, the same for an unknown address,
    // and nothing is queued for nobody to read.
    EXPECT_EQ(failureCode(service->sendPasswordResetEmail(QStringLiteral(" CHEF@Bistro.fr "))),
              auth::codes::mailNotConfigured);
    EXPECT_EQ(failureCode(service->sendPasswordResetEmail(QStringLiteral("inconnu@bistro.fr"))),
              auth::codes::mailNotConfigured);
    EXPECT_EQ(failureCode(service->sendPasswordResetEmail(QStringLiteral("pas-une-adresse"))),
              auth::codes::invalidEmail);

    // One entry only: the refused resets added none. The outbox can be read with nobody signed in.
    const QList<OutboxMessage> expected{
        {1, OutboxMessage::verifyEmail, chefEmail, chef.uid, verifiedAt},
    };
    EXPECT_EQ(runTask(service->readOutbox()), expected);
}

TEST_F(SqliteAuthServiceTest, DatabaseHoldsNoSecretInClear)
{
    createChef();
    const QString token = runTask(service->getIdToken());
    runTask(service->sendEmailVerification());
    // The device's own box holds the secret as it is; the database must hold only its hash.
    const QString secret = sessionBox()->get(QStringLiteral("refresh_secret")).toString();
    ASSERT_FALSE(secret.isEmpty());

    const QByteArray bytes = databaseBytes();
    ASSERT_FALSE(bytes.isEmpty());
    for (const QString &clear : {chefPassword, secret, token}) {
        SCOPED_TRACE(clear.toStdString());
        EXPECT_FALSE(bytes.contains(clear.toUtf8()));
    }
    // These two must be found, which shows that the bytes searched really contain the session and
    // the password hash; otherwise the absences above would prove nothing.
    EXPECT_TRUE(bytes.contains(auth::sessionSecretHash(secret)));
    EXPECT_TRUE(bytes.contains("$argon2id$"));
}

TEST_F(SqliteAuthServiceTest, SignalsFollowTokenAndProfileChanges)
{
    QSignalSpy tokenSpy(service.get(), &auth::AuthService::idTokenChanged);
    QSignalSpy userSpy(service.get(), &auth::AuthService::userChanged);
    // Token signals first, user signals second. The casts give the pair the same type as
    // std::pair(1, 1), since count() returns a qsizetype.
    const auto counts = [&] { return std::pair(int(tokenSpy.count()), int(userSpy.count())); };

    createChef();
    EXPECT_EQ(counts(), std::pair(1, 1));

    const QString token = runTask(service->getIdToken());
    // Without forcing, the current token is handed out again and no signal is sent; forcing makes
    // a new one and raises both counts.
    EXPECT_EQ(runTask(service->getIdToken(false)), token);
    EXPECT_EQ(counts(), std::pair(1, 1));
    EXPECT_NE(runTask(service->getIdToken(true)), token);
    EXPECT_EQ(counts(), std::pair(2, 2));

    runTask(service->updateDisplayName(QStringLiteral("Chef Paul")));
    EXPECT_EQ(service->currentUser()->displayName, QStringLiteral("Chef Paul"));
    // A change of profile raises only the user count; the token stays.
    EXPECT_EQ(counts(), std::pair(2, 3));

    // An administrator confirms the address; reload brings it in.
    runTask(service->reload());
    // A reload that finds nothing new is silent, so the next rise comes from the changed row
    // alone.
    EXPECT_EQ(counts(), std::pair(2, 3));
    execSql("UPDATE auth_accounts SET email_verified = 1");
    runTask(service->reload());
    EXPECT_TRUE(service->currentUser()->emailVerified);
    EXPECT_EQ(counts(), std::pair(2, 4));

    runTask(service->signOut());
    EXPECT_EQ(counts(), std::pair(3, 5));
    EXPECT_EQ(failureCode(service->getIdToken()), auth::codes::noCurrentUser);

    runTask(service->signInWithEmailAndPassword(chefEmail, chefPassword));
    EXPECT_EQ(counts(), std::pair(4, 6));
}

} // namespace
