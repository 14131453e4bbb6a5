/*
 * Runs the account directory against a real PostgreSQL server and checks both the answers callers
 * get and the rows left in the tables. The fixture makes a fresh schema per test and hands its
 * name to one or more directories, each on its own connection, so they act as separate servers
 * that meet in the database. Expected refusals go through failureCode, while query works on the
 * tables directly, to count rows, plant old ones or move timestamps back instead of waiting. The
 * fixture's tests are skipped when no server URL is set.
 */
#include "server/accounts/account_directory.h"
#include "server/accounts/derivation_frames.h"
#include "support/build_paths.h"

#include "tests/platform/docdb/postgres/pg_test_schema.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/credential_rules.h"
#include "platform/auth/outbox_message.h"
#include "platform/auth/password_hash.h"
#include "platform/auth/session_tokens.h"
#include "platform/auth/sign_in_limit.h"
#include "platform/docdb/postgres/pg_connection.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using docdb::CloudError;
using server::AccountDirectory;

namespace {

// Already in normalized form, so it can be compared directly with stored rows and returned users.
const QString chefEmail = QStringLiteral("chef@bistro.fr");
const QString chefPassword = QStringLiteral("Tr3s-Secret!");

// The server's binary derives for the directories here as it does in the server.
QStringList derivationCommand()
{
    // The program comes first, then the argument that makes the binary act as the deriving child.
    return {testsupport::buildPath("ORVANEL_SERVER_BIN"), QString::fromLatin1(server::derivation::childArgument)};
}

// The code of the account error fn throws, or "" when it succeeds.
QString failureCode(const std::function<void()> &fn)
{
    try {
        // An exception of another type is not caught here and fails the test by itself.
        fn();
    } catch (const CloudError &error) {
        // A CloudError can also come from elsewhere, the database connection for instance.
        // Checking the tag keeps such a failure from passing as an answer about the account.
        EXPECT_EQ(error.tag(), auth::authErrorTag) << error.toText().toStdString();
        return error.code();
    }
    return {};
}

// A fresh account schema per test, on a connection whose search_path names none of it.
class AccountDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body, so the
        // members still empty at this point are not used.
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        schema.emplace(QStringLiteral("acc"));
        connection = std::make_unique<docdb::PgConnection>(pgtest::serverUrl(), QString());
        // The directory works on the connection passed here, so the connection must be made first
        // and must live longer.
        directory = std::make_unique<AccountDirectory>(*connection, schema->name(), derivationCommand());
        directory->ensureSchema();
    }

    // Another server's view of the same accounts.
    struct Peer {
        // Declared before the directory so that it is destroyed after it. Both sit behind
        // pointers, so moving a Peer into a vector leaves the connection at the address the
        // directory was given.
        std::unique_ptr<docdb::PgConnection> connection;
        std::unique_ptr<AccountDirectory> directory;
    };
    // Does not ensure the schema again: a peer relies on the tables that SetUp has already made.
    Peer peer() const
    {
        Peer p{std::make_unique<docdb::PgConnection>(pgtest::serverUrl(), QString()), nullptr};
        p.directory = std::make_unique<AccountDirectory>(*p.connection, schema->name(), derivationCommand());
        return p;
    }

    docdb::PgResult query(const QByteArray &sql, const QList<docdb::PgParam> &params = {})
    {
        return schema->admin().exec(QByteArray(sql).replace("@.", schema->name().toUtf8() + '.').constData(), params);
    }
    // Reads the first column of the first row, so the statement must return at least one row, as
    // count(*) does.
    qint64 count(const QByteArray &sql, const QList<docdb::PgParam> &params = {})
    {
        return query(sql, params).int64(0, 0);
    }

    // Members are destroyed in reverse order: the directory, then its connection, then the schema
    // both were using.
    std::optional<pgtest::TestSchema> schema;
    std::unique_ptr<docdb::PgConnection> connection;
    std::unique_ptr<AccountDirectory> directory;
};

enum class Operation { signIn, createAccount };

struct CredentialCase {
    const char *name;
    Operation operation;
    QString email;
    QString password;
    QString expectedCode; // empty: signed in
    // Counts the rows of the whole table, so a failure filed under a different address would show
    // too.
    int failuresRecorded;
};

// GoogleTest finds this through the argument's namespace and prints the case's name on failure
// instead of its raw bytes.
void PrintTo(const CredentialCase &c, std::ostream *os)
{
    *os << c.name;
}

class CredentialTest : public AccountDirectoryTest, public ::testing::WithParamInterface<CredentialCase> {};

TEST_P(CredentialTest, AnswersAndCountsFailures)
{
    // The account exists in each case, also in those that create one, so that a duplicate address
    // has something to collide with.
    const server::SignedInAccount chef = directory->createAccount(chefEmail, chefPassword);
    const CredentialCase &c = GetParam();
    // Stays empty when the operation throws, and the test then ends after the code and the row
    // count.
    std::optional<server::SignedInAccount> granted;
    const QString code = failureCode([&] {
        granted = c.operation == Operation::signIn ? directory->signIn(c.email, c.password)
                                                   : directory->createAccount(c.email, c.password);
    });
    EXPECT_EQ(code, c.expectedCode);
    EXPECT_EQ(count("SELECT count(*) FROM @.sign_in_failures"), c.failuresRecorded);
    if (!granted)
        return;
    EXPECT_EQ(granted->user.email, auth::normalizeEmail(c.email));
    EXPECT_EQ(granted->user.providerIds, QStringList{QStringLiteral("password")});
    EXPECT_FALSE(granted->secret.isEmpty());
    // A sign-in opens a session of its own, so its secret differs from the one account creation
    // returned.
    EXPECT_NE(granted->secret, chef.secret);
    EXPECT_EQ(directory->resume(granted->secret), granted->user);
    // Signing in must lead to the account that exists, whereas creating one must give a new uid.
    if (c.operation == Operation::signIn)
        EXPECT_EQ(granted->user.uid, chef.user.uid);
    else
        EXPECT_NE(granted->user.uid, chef.user.uid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialTest,
    ::testing::Values(
        CredentialCase{"rightPassword", Operation::signIn, chefEmail, chefPassword, {}, 0},
        CredentialCase{"addressInAnotherCase", Operation::signIn, QStringLiteral("  Chef@Bistro.FR "), chefPassword, {}, 0},
        CredentialCase{"wrongPassword", Operation::signIn, chefEmail, QStringLiteral("Tr3s-Secret?"),
                       auth::codes::invalidCredential, 1},
        CredentialCase{"unknownAddress", Operation::signIn, QStringLiteral("nobody@bistro.fr"), chefPassword,
                       auth::codes::invalidCredential, 1},
        CredentialCase{"malformedAddress", Operation::signIn, QStringLiteral("pas une adresse"), chefPassword,
                       auth::codes::invalidEmail, 0},
        CredentialCase{"emptyPassword", Operation::signIn, chefEmail, QString(), auth::codes::invalidCredential, 1},
        // Beyond what the deriving child takes: a failure like any other, nothing derived.
        CredentialCase{"overlongPassword", Operation::signIn, chefEmail, QString(4097, QLatin1Char('x')),
                       auth::codes::invalidCredential, 1},
        CredentialCase{"newAccount", Operation::createAccount, QStringLiteral("Serveur@Bistro.fr"), chefPassword, {}, 0},
        CredentialCase{"weakPassword", Operation::createAccount, QStringLiteral("serveur@bistro.fr"),
                       QStringLiteral("abc"), auth::codes::weakPassword, 0},
        CredentialCase{"overlongNewPassword", Operation::createAccount, QStringLiteral("serveur@bistro.fr"),
                       QString(4097, QLatin1Char('x')), auth::codes::weakPassword, 0},
        CredentialCase{"duplicateAddress", Operation::createAccount, QStringLiteral(" CHEF@bistro.fr"),
                       QStringLiteral("Autre-Secret1"), auth::codes::emailAlreadyInUse, 0},
        CredentialCase{"malformedNewAddress", Operation::createAccount, QStringLiteral("chef@bistro"), chefPassword,
                       auth::codes::invalidEmail, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccountDirectoryTest, FortyParallelGuessesEvaluateAtMostFive)
{
    directory->createAccount(chefEmail, chefPassword);
    directory->createAccount(QStringLiteral("serveur@bistro.fr"), chefPassword);
    constexpr int callers = 40;
    // The peers are made here, before the threads start, so that the threads contend in signIn and
    // not while being set up.
    std::vector<Peer> peers;
    for (int i = 0; i < callers; ++i)
        peers.push_back(peer());
    // Holds the threads back until all forty have arrived, which makes the guesses overlap as much
    // as possible.
    std::latch start(callers);
    std::atomic<int> evaluated = 0;
    std::atomic<int> refused = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        // i is captured by value because the loop goes on changing it while threads start. The
        // rest is captured by reference and lives until the joins below.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            const QString code = failureCode([&] { peers[size_t(i)].directory->signIn(chefEmail, QStringLiteral("mauvais")); });
            // A guess with any other outcome adds to neither counter, so the totals below would
            // come out short.
            if (code == auth::codes::invalidCredential)
                ++evaluated;
            else if (code == auth::codes::tooManyRequests)
                ++refused;
        });
    }
    for (auto &thread : threads)
        thread.join();
    // Exact even in parallel: with a limit of five, 5 guesses are evaluated and 35 refused. If the
    // directories checked the count and recorded the failure as separate, unguarded steps, more
    // than five could slip through.
    EXPECT_EQ(evaluated.load(), auth::SignInLimit::maxFailures);
    EXPECT_EQ(refused.load(), callers - auth::SignInLimit::maxFailures);
    // Refused guesses leave no row, otherwise there would be forty. They also do not prolong the
    // lock.
    EXPECT_EQ(count("SELECT count(*) FROM @.sign_in_failures WHERE email = $1", {chefEmail.toUtf8()}),
              auth::SignInLimit::maxFailures);

    // Locked: the right password is refused too, on any server; another address is not locked.
    EXPECT_EQ(failureCode([&] { peer().directory->signIn(chefEmail, chefPassword); }), auth::codes::tooManyRequests);
    EXPECT_EQ(directory->signIn(QStringLiteral("serveur@bistro.fr"), chefPassword).user.email,
              QStringLiteral("serveur@bistro.fr"));

    // Once the window has passed (moved back in time on the server) the address signs in again.
    query("UPDATE @.sign_in_failures SET failed_at = failed_at - interval '16 minutes'");
    // The shift of 16 minutes puts the recorded failures outside the window. After this sign-in no
    // row is left, the old ones included.
    EXPECT_EQ(directory->signIn(chefEmail, chefPassword).user.email, chefEmail);
    EXPECT_EQ(count("SELECT count(*) FROM @.sign_in_failures"), 0);
}

// Many guesses at one address on a small machine: a sign-in waits its turn behind the others'
// derivations for longer than a statement's usual answer, and still gets its answer.
TEST_F(AccountDirectoryTest, ASignInWaitingItsTurnAtAnAddressIsNotTakenForASilentServer)
{
    directory->createAccount(chefEmail, chefPassword);
    // Makes sure the other connection holds the turn before the sign-in starts; otherwise the
    // sign-in might go first and wait for nothing.
    std::latch held(1);
    std::thread otherGuess([&] {
        // The turn every server takes for this address, held as long as a few derivations.
        docdb::PgConnection other(pgtest::serverUrl(), QString());
        other.connect();
        // This kind of advisory lock is released when its transaction ends, so the sleep has to
        // happen inside the transaction.
        other.transaction([&] {
            // The text must equal, byte for byte, what signIn hashes for this address: prefix,
            // schema name, a space and the normalized address. With any difference the two would
            // not contend, and the test would pass without testing the wait.
            other.exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                       {"orvanel sign-in " + schema->name().toUtf8() + ' ' + chefEmail.toUtf8()});
            held.count_down();
            // Well beyond the 1000 ms answer time set below, so a sign-in that applied that limit
            // to its wait would fail.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        });
    });
    held.wait();
    Peer waiting = peer();
    waiting.connection->setResponseTimeout(std::chrono::milliseconds(1000));
    QString code;
    std::optional<QString> signedIn;
    // Catches the error here instead of using failureCode, so that a connection error also ends up
    // in code and is shown by the comparison. Nothing may be thrown past the join: destroying a
    // thread that is still joinable ends the process.
    try {
        signedIn = waiting.directory->signIn(chefEmail, chefPassword).user.email;
    } catch (const CloudError &error) {
        code = error.code();
    }
    otherGuess.join();
    EXPECT_EQ(code.toStdString(), "");
    EXPECT_EQ(signedIn.value_or(QString()).toStdString(), chefEmail.toStdString());
    // The connection's own answer time is back for every other statement.
    EXPECT_EQ(waiting.connection->responseTimeout(), std::chrono::milliseconds(1000));
}

// If unknown addresses could be tried without end, the missing lock would tell them apart from
// known ones. The refusal starts with the attempt after maxFailures, as it does for an existing
// account.
TEST_F(AccountDirectoryTest, UnknownAddressesAreLockedLikeKnownOnes)
{
    const QString nobody = QStringLiteral("nobody@bistro.fr");
    for (int i = 0; i < auth::SignInLimit::maxFailures; ++i)
        EXPECT_EQ(failureCode([&] { directory->signIn(nobody, chefPassword); }), auth::codes::invalidCredential);
    EXPECT_EQ(failureCode([&] { directory->signIn(nobody, chefPassword); }), auth::codes::tooManyRequests);
}

TEST_F(AccountDirectoryTest, KeptSessionsResumeUntilEnded)
{
    const server::SignedInAccount created = directory->createAccount(chefEmail, chefPassword);
    const server::SignedInAccount second = directory->signIn(chefEmail, chefPassword);
    Peer other = peer();
    // Resumed on another connection: the session is found in the database and not in the memory of
    // the directory that opened it.
    EXPECT_EQ(other.directory->resume(created.secret), created.user);

    const auth::AuthUser renamed = directory->setDisplayName(created.secret, QStringLiteral("Chef Léa"));
    EXPECT_EQ(renamed.displayName, QStringLiteral("Chef Léa"));
    // The name was set through the first session and is read through the second, so it belongs to
    // the account and not to the session.
    EXPECT_EQ(other.directory->account(second.secret), renamed);
    EXPECT_EQ(other.directory->resume(second.secret).displayName, QStringLiteral("Chef Léa"));

    // The database keeps only hashes of the secrets.
    EXPECT_EQ(count("SELECT count(*) FROM @.sessions WHERE secret_hash = $1::bytea OR secret_hash = $2::bytea",
                    {"\\x" + auth::sessionSecretHash(created.secret).toHex(),
                     "\\x" + auth::sessionSecretHash(second.secret).toHex()}),
              2);
    // Searches for the secret's own bytes anywhere inside the stored column, which would also
    // reveal a secret kept with something before or after it.
    EXPECT_EQ(count("SELECT count(*) FROM @.sessions WHERE position(convert_to($1, 'UTF8') IN secret_hash) > 0",
                    {created.secret.toUtf8()}),
              0);

    // Ending one session leaves the other.
    other.directory->endSession(created.secret);
    // An ended session gives two different codes: resume answers invalidCredential, while the
    // calls that act on the account answer userNotFound.
    EXPECT_EQ(failureCode([&] { directory->resume(created.secret); }), auth::codes::invalidCredential);
    EXPECT_EQ(failureCode([&] { directory->account(created.secret); }), auth::codes::userNotFound);
    EXPECT_EQ(failureCode([&] { directory->setDisplayName(created.secret, QStringLiteral("X")); }),
              auth::codes::userNotFound);
    EXPECT_EQ(failureCode([&] { directory->requestEmailVerification(created.secret); }), auth::codes::userNotFound);
    EXPECT_EQ(directory->resume(second.secret).uid, created.user.uid);
    // A well-formed secret that was not issued to anyone gets the same answer as one whose session
    // has ended.
    EXPECT_EQ(failureCode([&] { directory->resume(auth::newSessionSecret()); }), auth::codes::invalidCredential);
    directory->endSession(created.secret); // already gone: nothing to do
}

TEST_F(AccountDirectoryTest, MailRequestsAreRecordedForKnownAccountsOnly)
{
    const server::SignedInAccount chef = directory->createAccount(chefEmail, chefPassword);
    directory->requestEmailVerification(chef.secret);
    // An unknown address raises no error and adds no message. The caller gets the same silence as
    // for a known one.
    directory->requestPasswordReset(QStringLiteral("nobody@bistro.fr"));
    // Normalized before the lookup, so the row below holds the account's address and not this
    // spelling.
    directory->requestPasswordReset(QStringLiteral(" CHEF@Bistro.fr"));
    EXPECT_EQ(failureCode([&] { directory->requestPasswordReset(QStringLiteral("pas une adresse")); }),
              auth::codes::invalidEmail);

    const docdb::PgResult outbox = query("SELECT kind, email, uid FROM @.outbox ORDER BY id");
    // An ASSERT, because the checks below read rows 0 and 1 and must not run when there are fewer.
    // Ordering by id gives the order of the requests: verification first, then reset.
    ASSERT_EQ(outbox.rows(), 2);
    EXPECT_EQ(outbox.text(0, 0), auth::OutboxMessage::verifyEmail);
    EXPECT_EQ(outbox.text(1, 0), auth::OutboxMessage::passwordReset);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(outbox.text(row, 1), chefEmail);
        EXPECT_EQ(outbox.text(row, 2), chef.user.uid);
    }
}

TEST_F(AccountDirectoryTest, AResetAndAnAddressCheckAreTakenOncePerIntervalAndAnUnknownAddressCostsTheSameWrite)
{
    const server::SignedInAccount chef = directory->createAccount(chefEmail, chefPassword);
    // Three rounds fall within one interval, so the first of each kind is recorded and the repeats
    // are dropped without an error.
    for (int i = 0; i < 3; ++i) {
        directory->requestPasswordReset(chefEmail);
        directory->requestPasswordReset(QStringLiteral("nobody@bistro.fr"));
        directory->requestEmailVerification(chef.secret);
    }
    const auto recorded = [&](const QString &kind) {
        // Counts messages of one kind over all addresses, so a message for the unknown address
        // would raise the reset count above 1.
        return query("SELECT count(*) FROM @.outbox WHERE kind = $1", {kind.toUtf8()}).int64(0, 0);
    };
    EXPECT_EQ(recorded(auth::OutboxMessage::passwordReset), 1);
    EXPECT_EQ(recorded(auth::OutboxMessage::verifyEmail), 1);
    // Both addresses leave the same trace: one row each.
    EXPECT_EQ(query("SELECT count(*) FROM @.reset_requests").int64(0, 0), 2);

    // Once the interval is over, the next request is taken again.
    query("UPDATE @.reset_requests SET requested_at = requested_at - interval '61 seconds'");
    // Resets and verifications keep their times in separate tables, so both have to be moved back.
    // 61 seconds is enough to end either interval.
    query("UPDATE @.verification_requests SET requested_at = requested_at - interval '61 seconds'");
    directory->requestPasswordReset(chefEmail);
    directory->requestEmailVerification(chef.secret);
    // One message from the first rounds and one from the new request.
    EXPECT_EQ(recorded(auth::OutboxMessage::passwordReset), 2);
    EXPECT_EQ(recorded(auth::OutboxMessage::verifyEmail), 2);
}

// The rows are inserted by hand, since createAccount would write them its own way. For the first,
// regexp_replace cuts the last "$" field, the derived hash, off the encoded string and puts the
// hex SHA-256 of the whole string in its place. The second keeps the encoded string as it is.
TEST_F(AccountDirectoryTest, AccountsStoredByEarlierVersionsStillSignIn)
{
    // As the device-direct version stored it: the device derived the hash, the database kept
    // its parameters, salt and SHA-256.
    query("INSERT INTO @.accounts (uid, email, password_hash) VALUES ('earlier-account-uid01', 'ancien@bistro.fr', "
          "regexp_replace($1, '\\$[^$]*$', '') || '$' || encode(sha256(convert_to($1, 'UTF8')), 'hex'))",
          {auth::hashPassword(QStringLiteral("Ancien-1"))});
    // Older still: the derived hash itself, upgraded when the schema is ensured again.
    query("INSERT INTO @.accounts (uid, email, password_hash) VALUES ('oldest-account-uid-01', 'doyen@bistro.fr', $1)",
          {auth::hashPassword(QStringLiteral("Doyen-1"))});
    // A session kept by the earlier version.
    const QString keptSecret = auth::newSessionSecret();
    // "\\x" followed by hex digits is PostgreSQL's text form for bytea, which is why the parameter
    // is cast.
    query("INSERT INTO @.sessions (secret_hash, uid) VALUES ($1::bytea, 'earlier-account-uid01')",
          {"\\x" + auth::sessionSecretHash(keptSecret).toHex()});

    // SetUp has already ensured the schema, so this run meets existing tables and rows. It must
    // convert the second account and leave the first alone: hashing that one again would make its
    // password fail below.
    directory->ensureSchema();

    EXPECT_EQ(directory->resume(keptSecret).uid, QStringLiteral("earlier-account-uid01"));
    EXPECT_EQ(directory->signIn(QStringLiteral("ancien@bistro.fr"), QStringLiteral("Ancien-1")).user.uid,
              QStringLiteral("earlier-account-uid01"));
    EXPECT_EQ(directory->signIn(QStringLiteral("doyen@bistro.fr"), QStringLiteral("Doyen-1")).user.uid,
              QStringLiteral("oldest-account-uid-01"));
    // The accepted sign-ins prove little by themselves; a wrong password for a converted account
    // must still be refused.
    EXPECT_EQ(failureCode([&] { directory->signIn(QStringLiteral("ancien@bistro.fr"), QStringLiteral("Ancien-2")); }),
              auth::codes::invalidCredential);
    // And the format is still the one they were stored in.
    EXPECT_EQ(count("SELECT count(*) FROM @.accounts WHERE password_hash ~ '^\\$argon2id\\$v=19\\$m=65536,t=2,p=1\\$"
                    "[A-Za-z0-9+/]{22}\\$[0-9a-f]{64}$'"),
              2);
}

TEST_F(AccountDirectoryTest, NewAccountsKeepOnlyAVerifierOfThePassword)
{
    directory->createAccount(chefEmail, chefPassword);
    const QString stored = query("SELECT password_hash FROM @.accounts").text(0, 0);
    // 22 base64 characters hold the 16 byte salt without padding, and 64 hex digits hold a
    // SHA-256. A derived hash stored directly would be base64 in that last field and would not
    // match.
    EXPECT_TRUE(stored.contains(QRegularExpression(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=65536,t=2,p=1\\$[A-Za-z0-9+/]{22}\\$[0-9a-f]{64}$"))))
        << stored.toStdString();
    // The owner's reset tool of the earlier schema still works on it.
    query("SELECT @.reset_password($1, $2)", {chefEmail.toUtf8(), auth::hashPassword(QStringLiteral("Nouveau-1"))});
    // reset_password was given the full derived hash. The old password failing and the new one
    // working shows that it stores the form signIn compares with.
    EXPECT_EQ(failureCode([&] { directory->signIn(chefEmail, chefPassword); }), auth::codes::invalidCredential);
    EXPECT_EQ(directory->signIn(chefEmail, QStringLiteral("Nouveau-1")).user.email, chefEmail);
}

TEST_F(AccountDirectoryTest, ServersStartingTogetherAllEnsureTheSchema)
{
    pgtest::TestSchema fresh(QStringLiteral("accnew"));
    // TestSchema has already created the schema. It is dropped so that the servers have to create
    // it themselves, which is where they could collide.
    fresh.admin().exec(QByteArray("DROP SCHEMA " + fresh.name().toUtf8()).constData());
    constexpr int servers = 6;
    std::latch start(servers);
    std::atomic<int> failed = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < servers; ++i) {
        // Each thread has its own connection and directory, both made before the latch opens, so
        // that the ensureSchema calls start together.
        threads.emplace_back([&] {
            docdb::PgConnection own(pgtest::serverUrl(), QString());
            AccountDirectory accounts(own, fresh.name(), derivationCommand());
            start.arrive_and_wait();
            // A thread that loses the race must come out without an error too, not merely leave a
            // working schema behind.
            if (!failureCode([&] { accounts.ensureSchema(); }).isEmpty())
                ++failed;
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 0);
    docdb::PgConnection own(pgtest::serverUrl(), QString());
    // Does not call ensureSchema: creating an account here shows that what the six left behind is
    // complete.
    AccountDirectory accounts(own, fresh.name(), derivationCommand());
    EXPECT_EQ(accounts.createAccount(chefEmail, chefPassword).user.email, chefEmail);
}

TEST(AccountDirectorySchemaName, OnlyPlainNamesAreAccepted)
{
    // The constructor itself must refuse the name, so it does not matter that this URL leads to no
    // database.
    docdb::PgConnection unused(QByteArray("postgresql:///unused"), QString());
    // A schema name is an identifier and cannot be passed as a statement parameter, so it ends up
    // in the SQL text. Refused here are a name with a quote, one with a capital letter and an
    // empty one.
    for (const QString &name : {QStringLiteral("auth\"; DROP TABLE x; --"), QStringLiteral("Auth"), QString()})
        EXPECT_THROW(AccountDirectory(unused, name), CloudError) << name.toStdString();
}

} // namespace
