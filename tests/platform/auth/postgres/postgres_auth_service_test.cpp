/*
 * Runs the account service and its SQL functions against a real PostgreSQL server, and skips when
 * none is configured. Each test gets its own document and account schemas and its own login role.
 * The service and the raw device connections log in as that role, while admin() works as the owner
 * to install the script, look behind the grants or alter rows. Tests that go through the service
 * check what a device experiences; those that call the SQL functions directly check that the
 * server enforces its rules by itself.
 */
#include "tests/platform/docdb/postgres/pg_test_schema.h"
#include "tests/platform/docdb/postgres/pg_test_server.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/password_hash.h"
#include "platform/auth/postgres/postgres_auth_schema.h"
#include "platform/auth/postgres/postgres_auth_service.h"
#include "platform/kvstore/file_key_value_store.h"

#include "support/run_task.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using auth::PostgresAuthService;
using docdb::CloudError;
using testsupport::runTask;

namespace {

const QString chefEmail = QStringLiteral("chef@bistro.fr");
const QString chefPassword = QStringLiteral("Tr3s-Secret!");

// Runs the task to its end and gives the code of the CloudError it threw, or an empty string when
// it succeeded, so an unexpected success fails the comparison with a code. Other exceptions pass
// through and fail the test.
template <typename T>
QString failureCode(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CloudError &error) {
        return error.code();
    }
    return {};
}

// The account schema installed by the owner, and a device role that logs in with only its grants.
class PostgresAuthTest : public ::testing::Test {
protected:
    // The order matters: the install script is given the names of both schemas and of the role, so
    // all three are made first. The device URL is the server's own with only the user replaced.
    void SetUp() override
    {
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        docs.emplace(QStringLiteral("authdocs"));
        authSchema.emplace(QStringLiteral("auth"));
        // Roles belong to the whole PostgreSQL server, not to a schema, so the name borrows what
        // follows the first underscore of the schema name: "auth_12_3" would give "device_12_3".
        role = QStringLiteral("device_") + authSchema->name().section(QLatin1Char('_'), 1);
        admin().exec(QByteArray("CREATE ROLE " + role.toUtf8() + " LOGIN").constData());
        auth::PostgresAuthSchema{authSchema->name(), docs->name(), role}.install(admin());
        deviceUrl = pgtest::withQueryItem(pgtest::serverUrl(), QStringLiteral("user"), role);
        localStore = std::make_unique<kvstore::FileKeyValueStore>(dir.path());
    }
    // Also runs after a skip in SetUp, when no schema was made, hence the early return. PostgreSQL
    // refuses to drop a role that still holds privileges, so DROP OWNED comes before DROP ROLE.
    // This takes a new owner connection, because the one behind admin() is reached through
    // authSchema, which is gone by then.
    void TearDown() override
    {
        localStore.reset();
        if (!authSchema)
            return;
        authSchema.reset();
        docs.reset();
        docdb::PgConnection owner(pgtest::serverUrl(), QString());
        owner.connect();
        owner.execScript(QByteArray("DROP OWNED BY " + role.toUtf8() + "; DROP ROLE " + role.toUtf8()));
    }

    docdb::PgConnection &admin() { return authSchema->admin(); }
    // Each call makes a new service on the same local store, so a later one finds the session an
    // earlier one kept, as after a restart.
    std::unique_ptr<PostgresAuthService> service()
    {
        return std::make_unique<PostgresAuthService>(deviceUrl, authSchema->name(), *localStore);
    }

    std::optional<pgtest::TestSchema> docs;
    std::optional<pgtest::TestSchema> authSchema;
    QString role;
    QByteArray deviceUrl;
    QTemporaryDir dir;
    std::unique_ptr<kvstore::FileKeyValueStore> localStore;
};

TEST_F(PostgresAuthTest, AccountsAreCreatedSignedInRestoredAndRenamed)
{
    auto auth = service();
    EXPECT_EQ(failureCode(auth->createUserWithEmailAndPassword(chefEmail, QStringLiteral("abc"))), auth::codes::weakPassword);
    const auth::AuthUser created = runTask(auth->createUserWithEmailAndPassword(QStringLiteral("  Chef@Bistro.FR "), chefPassword));
    EXPECT_EQ(created.email, chefEmail);
    EXPECT_EQ(failureCode(auth->createUserWithEmailAndPassword(chefEmail, chefPassword)), auth::codes::emailAlreadyInUse);

    runTask(auth->signOut());
    EXPECT_FALSE(auth->currentUser());
    // A wrong password and an unknown address answer alike.
    EXPECT_EQ(failureCode(auth->signInWithEmailAndPassword(chefEmail, QStringLiteral("Tr3s-Secret?"))),
              auth::codes::invalidCredential);
    EXPECT_EQ(failureCode(auth->signInWithEmailAndPassword(QStringLiteral("nobody@bistro.fr"), chefPassword)),
              auth::codes::invalidCredential);
    const auth::AuthUser signedIn = runTask(auth->signInWithEmailAndPassword(chefEmail, chefPassword));
    EXPECT_EQ(signedIn.uid, created.uid);
    runTask(auth->updateDisplayName(QStringLiteral("Chef Léa")));
    runTask(auth->sendEmailVerification());
    // Asking for an unknown address must succeed like any other, yet leave no request: three mails
    // are asked for in this test and the outbox holds two.
    runTask(auth->sendPasswordResetEmail(QStringLiteral("nobody@bistro.fr")));
    runTask(auth->sendPasswordResetEmail(chefEmail));

    // A restart: the kept session comes back with the new name.
    auth.reset();
    auto again = service();
    runTask(again->restoreSession());
    ASSERT_TRUE(again->currentUser());
    EXPECT_EQ(again->currentUser()->uid, created.uid);
    EXPECT_EQ(again->currentUser()->displayName, QStringLiteral("Chef Léa"));

    // Only the owner reads the mail requests.
    EXPECT_EQ(failureCode(again->readOutbox()), auth::codes::internal);
    const docdb::PgResult outbox = admin().exec(
        QByteArray("SELECT kind, uid FROM " + authSchema->name().toUtf8() + ".outbox_messages()").constData());
    ASSERT_EQ(outbox.rows(), 2);
    EXPECT_EQ(outbox.text(0, 0), auth::OutboxMessage::verifyEmail);
    EXPECT_EQ(outbox.text(1, 0), auth::OutboxMessage::passwordReset);
    EXPECT_EQ(outbox.text(1, 1), created.uid);

    // Signed out, the session is gone on the server too.
    runTask(again->signOut());
    auto third = service();
    runTask(third->restoreSession());
    EXPECT_FALSE(third->currentUser());
}

TEST_F(PostgresAuthTest, TheDeviceRoleNeverReadsAccountsOrTheStoredHash)
{
    runTask(service()->createUserWithEmailAndPassword(chefEmail, chefPassword));
    docdb::PgConnection device(deviceUrl, authSchema->name());
    device.connect();
    // The exact code matters: a misspelt table or function would also throw, but with another
    // code, and would prove nothing about the grants.
    for (const char *sql : {"SELECT * FROM accounts", "SELECT * FROM sessions", "UPDATE accounts SET email_verified = true",
                            "SELECT check_sign_in_limit('x')", "SELECT * FROM outbox_messages()",
                            "SELECT reset_password('chef@bistro.fr', 'x')"}) {
        try {
            device.exec(sql);
            ADD_FAILURE() << sql << " was allowed";
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), docdb::codes::permissionDenied) << sql;
        }
    }
    // The device needs the salt and costs to derive its hash. They are the start of the stored
    // text, "$argon2id$v=..$m=..$salt", which has four dollar signs; a fifth would introduce the
    // hash.
    const QByteArray handedOut = device.exec("SELECT sign_in_parameters($1)", {chefEmail.toUtf8()}).bytes(0, 0).toByteArray();
    const QByteArray stored =
        admin().exec(QByteArray("SELECT password_hash FROM " + authSchema->name().toUtf8() + ".accounts").constData())
            .bytes(0, 0)
            .toByteArray();
    EXPECT_TRUE(handedOut.startsWith("$argon2id$"));
    EXPECT_TRUE(stored.startsWith(handedOut + '$'));
    EXPECT_EQ(handedOut.count('$'), 4) << "the hash itself was handed out";

    // A copy of the stored verifier is not what a device sends: it signs nobody in.
    const docdb::PgResult copied = device.exec("SELECT * FROM sign_in_finish($1, $2, '\\x01'::bytea, NULL)",
                                               {chefEmail.toUtf8(), stored});
    // A wrong hash gives no row rather than an error.
    EXPECT_EQ(copied.rows(), 0);
}

TEST_F(PostgresAuthTest, UnknownAddressesGetAStableSaltOfTheirOwn)
{
    runTask(service()->createUserWithEmailAndPassword(chefEmail, chefPassword));
    docdb::PgConnection device(deviceUrl, authSchema->name());
    device.connect();
    const auto parameters = [&](const char *email) {
        return device.exec("SELECT sign_in_parameters($1)", {QByteArray(email)}).bytes(0, 0).toByteArray();
    };
    const QByteArray known = parameters("chef@bistro.fr");
    const QByteArray unknown = parameters("nobody@bistro.fr");
    // The 22 characters are a 16-byte salt in base64 without padding: 128 bits at 6 bits each.
    // Known and unknown addresses must both fit this form, or the answer would tell which accounts
    // exist.
    const QRegularExpression form(QStringLiteral("^\\$argon2id\\$v=19\\$m=65536,t=2,p=1\\$[A-Za-z0-9+/]{22}$"));
    EXPECT_TRUE(form.match(QString::fromLatin1(known)).hasMatch()) << known.constData();
    EXPECT_TRUE(form.match(QString::fromLatin1(unknown)).hasMatch()) << unknown.constData();
    // A salt drawn anew at each request, or one shared by all unknown addresses, would also give
    // away that there is no account.
    EXPECT_EQ(parameters("nobody@bistro.fr"), unknown);
    EXPECT_NE(parameters("personne@bistro.fr"), unknown);
}

TEST_F(PostgresAuthTest, TheServerMakesTheUidAndChecksWhatItStores)
{
    docdb::PgConnection device(deviceUrl, authSchema->name());
    device.connect();
    // Calls create_account without the service, so the trimming, the lower case and the uid seen
    // below come from the server.
    const QByteArray goodHash = auth::hashPassword(chefPassword);
    const docdb::PgResult created =
        device.exec("SELECT uid, email FROM create_account($1, $2, '\\x01'::bytea, NULL)",
                    {QByteArray("  Chef@Bistro.FR "), goodHash});
    EXPECT_EQ(created.text(0, 0).size(), 20);
    EXPECT_EQ(created.text(0, 1), chefEmail);
    EXPECT_EQ(runTask(service()->signInWithEmailAndPassword(chefEmail, chefPassword)).uid, created.text(0, 0));

    // Still shaped like a real hash, but with costs far below the required ones, so the server has
    // to read the parameters and not just the prefix.
    const QByteArray cheap = QByteArray(goodHash).replace("m=65536,t=2", "m=8,t=1");
    for (const QByteArray &hash : {QByteArray("x"), QByteArray(), cheap}) {
        try {
            device.exec("SELECT * FROM create_account('autre@bistro.fr', $1, '\\x02'::bytea, NULL)", {hash});
            ADD_FAILURE() << hash.constData() << " was stored";
        } catch (const CloudError &) {
        }
    }
    EXPECT_EQ(failureCode(service()->createUserWithEmailAndPassword(QStringLiteral("pas une adresse"), chefPassword)),
              auth::codes::invalidEmail);
}

TEST_F(PostgresAuthTest, RunningTheScriptAgainUpgradesOlderAccountsAndKeepsNewOnes)
{
    runTask(service()->createUserWithEmailAndPassword(chefEmail, chefPassword));
    // An account as an older version stored it: the derived hash itself.
    const QByteArray insert = "INSERT INTO " + authSchema->name().toUtf8()
        + ".accounts (uid, email, password_hash) VALUES ('older-account-uid-01', 'ancien@bistro.fr', $1)";
    // Inserted as the owner, since create_account would not store the hash in this older form.
    admin().exec(insert.constData(), {auth::hashPassword(QStringLiteral("Ancien-1"))});

    // The second run meets both kinds of row. It must convert the older one and leave the newer
    // one alone: converting that again would stop its password from matching.
    auth::PostgresAuthSchema{authSchema->name(), docs->name(), role}.install(admin());

    EXPECT_EQ(runTask(service()->signInWithEmailAndPassword(chefEmail, chefPassword)).email, chefEmail);
    EXPECT_EQ(runTask(service()->signInWithEmailAndPassword(QStringLiteral("ancien@bistro.fr"),
                                                            QStringLiteral("Ancien-1")))
                  .uid,
              QStringLiteral("older-account-uid-01"));
}

TEST_F(PostgresAuthTest, APasswordResetEndsEveryKeptSession)
{
    runTask(service()->createUserWithEmailAndPassword(chefEmail, chefPassword));
    const QByteArray newHash = auth::hashPassword(QStringLiteral("Nouveau-1"));
    // The function answers with a boolean, which arrives as "t" or "f". It normalizes the address
    // itself, as the space and capitals in the first call show.
    const QByteArray reset = "SELECT " + authSchema->name().toUtf8() + ".reset_password($1, $2)";
    EXPECT_TRUE(admin().exec(reset.constData(), {QByteArray(" CHEF@bistro.fr"), newHash}).bytes(0, 0) == "t");
    EXPECT_TRUE(admin().exec(reset.constData(), {QByteArray("nobody@bistro.fr"), newHash}).bytes(0, 0) == "f");

    // The service that created the account never signed out, so its session is still in the local
    // store; only the server's refusal keeps this one signed out.
    auto restored = service();
    runTask(restored->restoreSession());
    EXPECT_FALSE(restored->currentUser());
    EXPECT_EQ(failureCode(restored->signInWithEmailAndPassword(chefEmail, chefPassword)),
              auth::codes::invalidCredential);
    EXPECT_EQ(runTask(restored->signInWithEmailAndPassword(chefEmail, QStringLiteral("Nouveau-1"))).email, chefEmail);
}

// Counting and checking must be one step on the server. If callers could read the count before the
// others had recorded their failure, more than five guesses would be evaluated.
TEST_F(PostgresAuthTest, SimultaneousGuessesAreCountedOneAfterAnother)
{
    runTask(service()->createUserWithEmailAndPassword(chefEmail, chefPassword));
    constexpr int callers = 40;
    std::vector<std::unique_ptr<docdb::PgConnection>> devices;
    // Connections are opened and the guess is hashed before any thread starts, so that the calls
    // themselves overlap once the latch opens.
    for (int i = 0; i < callers; ++i) {
        devices.push_back(std::make_unique<docdb::PgConnection>(deviceUrl, authSchema->name()));
        devices.back()->connect();
    }
    const QByteArray guess = auth::hashPassword(QStringLiteral("mauvais"));
    std::latch start(callers);
    std::atomic<int> evaluated = 0;
    std::atomic<int> refused = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            try {
                devices[size_t(i)]->exec("SELECT * FROM sign_in_finish($1, $2, '\\x01'::bytea, NULL)",
                                         {chefEmail.toUtf8(), guess});
                // A wrong guess returns no rows without throwing, so reaching this line means the
                // server compared it.
                ++evaluated;
            } catch (const CloudError &) {
                // Only the server's own refusal state is counted. Any other error is in neither
                // total, and the 5 and 35 expected below would no longer add up to 40.
                if (devices[size_t(i)]->lastSqlState() == "OA429")
                    ++refused;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(evaluated.load(), 5);
    EXPECT_EQ(refused.load(), callers - 5);
}

TEST_F(PostgresAuthTest, FiveFailuresLockTheAddressOnTheServerForEveryDevice)
{
    runTask(service()->createUserWithEmailAndPassword(chefEmail, chefPassword));
    runTask(service()->createUserWithEmailAndPassword(QStringLiteral("serveur@bistro.fr"), chefPassword));
    // Every attempt uses a fresh service, so the count can't live in the service object. The fifth
    // failure still answers as a wrong password; the lock shows from the sixth attempt.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(failureCode(service()->signInWithEmailAndPassword(chefEmail, QStringLiteral("mauvais"))),
                  auth::codes::invalidCredential);
    // Another device (a fresh service) is refused too, even with the right password.
    EXPECT_EQ(failureCode(service()->signInWithEmailAndPassword(chefEmail, chefPassword)), auth::codes::tooManyRequests);
    // The lock belongs to the address: another account signs in meanwhile.
    EXPECT_EQ(runTask(service()->signInWithEmailAndPassword(QStringLiteral("serveur@bistro.fr"), chefPassword)).email,
              QStringLiteral("serveur@bistro.fr"));

    // The window passes (moved back in time on the server).
    admin().exec(QByteArray("UPDATE " + authSchema->name().toUtf8()
                            + ".sign_in_failures SET failed_at = failed_at - interval '16 minutes'")
                     .constData());
    EXPECT_EQ(runTask(service()->signInWithEmailAndPassword(chefEmail, chefPassword)).email, chefEmail);
}

TEST_F(PostgresAuthTest, AnUnreachableServerIsANetworkErrorWithoutThePassword)
{
    // A host that starts with a slash is a socket folder for libpq. This one doesn't exist, so
    // connecting fails without any network, and the URL carries a password that the error text
    // must not repeat.
    const QByteArray url = "postgresql://" + role.toUtf8() + ":Sup3r-Secret-Pw@/postgres?host=/nonexistent-orvanel";
    PostgresAuthService unreachable(url, authSchema->name(), *localStore);
    try {
        runTask(unreachable.signInWithEmailAndPassword(chefEmail, chefPassword));
        FAIL() << "signed in without a server";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("network-request-failed"));
        EXPECT_FALSE(error.toText().contains(QStringLiteral("Sup3r-Secret-Pw"))) << error.toText().toStdString();
    }
}

} // namespace
