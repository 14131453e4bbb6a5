/*
 * Implements the account service by calling SQL functions of a PostgreSQL database. A request
 * prepares its input on the calling thread, runs as a job on the single worker thread through
 * onWorker, and comes back as a value or a translated exception. Sign-in and account creation then
 * pass the account and its new session secret to adopt, while reload and updateDisplayName apply
 * the answer to the current account. The SQL calls carry hashes of passwords and session secrets,
 * not the clear texts.
 */
#include "postgres_auth_service.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/credential_rules.h"
#include "platform/auth/password_hash.h"
#include "platform/auth/session_tokens.h"
#include "platform/auth/sodium_ready.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/kvstore/store_error.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <exception>

namespace auth {

using docdb::PgConnection;
using docdb::PgParam;
using docdb::PgResult;

namespace {

const QString networkRequestFailed = QStringLiteral("network-request-failed");

// Carries a job's result from the worker to the awaiting coroutine. When the job ends, exactly one
// of the two members is set.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Writes bytes in PostgreSQL's hex input form: the bytes 01 ff become \x01ff. Empty input gives
// \x, an empty bytea rather than NULL.
QByteArray byteaParam(const QByteArray &bytes)
{
    return "\\x" + bytes.toHex();
}

// Reads columns by position: uid, e-mail, display name, verified flag. The callers use SELECT *,
// so the column order of the SQL functions must stay in step with this.
AuthUser userFromRow(const PgResult &rows, int row)
{
    AuthUser user;
    user.uid = rows.text(row, 0);
    user.email = rows.text(row, 1);
    if (!rows.isNull(row, 2))
        user.displayName = rows.text(row, 2);
    // A boolean arrives in PostgreSQL's text form, "t" or "f".
    user.emailVerified = rows.bytes(row, 3) == "t";
    user.providerIds = QStringList{QStringLiteral("password")};
    return user;
}

// The store's errors, in the words the login page knows.
docdb::CloudError translated(const docdb::CloudError &error, const QByteArray &sqlState)
{
    // Errors a job raised through authError already have their final code. This test comes first
    // because the last line would turn them into internal-error.
    if (error.tag() == authErrorTag)
        return error;
    if (sqlState == "OA429")
        return authError(codes::tooManyRequests);
    // 23505 is PostgreSQL's unique_violation, shown to the user as an address already in use.
    if (sqlState == "23505")
        return authError(codes::emailAlreadyInUse);
    if (sqlState == "OA400")
        return authError(codes::invalidEmail);
    // 42501 is PostgreSQL's insufficient_privilege: the database role lacks the right to do this.
    if (sqlState == "42501")
        return authError(codes::internal, QStringLiteral("Operation reservee au proprietaire de la base."));
    if (error.code() == docdb::codes::unavailable)
        return authError(networkRequestFailed, QStringLiteral("Le serveur des comptes est injoignable."));
    return authError(codes::internal, error.message());
}

// The hash length of libsodium's crypto_pwhash_str texts.
constexpr size_t argon2HashBytes = 32;

// The hash the server keeps, derived here from the parameters and salt it handed out.
QByteArray derivedHash(const QByteArray &parameters, const QString &password)
{
    // Matches a text such as $argon2id$v=19$m=65536,t=2,p=1$ followed by the salt, and captures m,
    // t and the salt. Only p=1 is taken, since crypto_pwhash has no parameter for parallelism.
    static const QRegularExpression form(QStringLiteral("^\\$argon2id\\$v=19\\$m=(\\d+),t=(\\d+),p=1\\$([A-Za-z0-9+/]+)$"));
    const auto match = form.match(QString::fromLatin1(parameters));
    if (!match.hasMatch())
        throw authError(codes::internal, QStringLiteral("Parametres de mot de passe inattendus."));
    const quint64 memoryKiB = match.captured(1).toULongLong();
    const quint64 passes = match.captured(2).toULongLong();
    const QByteArray salt64 = match.captured(3).toLatin1();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    size_t saltLength = 0;
    // The salt must decode to exactly the 16 bytes crypto_pwhash reads. The memory limit is
    // divided by 1024 instead of multiplying memoryKiB, so the comparison cannot overflow and the
    // later product fits.
    if (sodium_base642bin(salt, sizeof salt, salt64.constData(), size_t(salt64.size()), nullptr, &saltLength, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || saltLength != sizeof salt || memoryKiB > crypto_pwhash_MEMLIMIT_MAX / 1024
        || passes > crypto_pwhash_OPSLIMIT_MAX)
        throw authError(codes::internal, QStringLiteral("Parametres de mot de passe inattendus."));
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    unsigned char hash[argon2HashBytes];
    // The text counts memory in KiB and libsodium in bytes: m=65536 becomes 67108864.
    if (crypto_pwhash(hash, sizeof hash, utf8.constData(), quint64(utf8.size()), salt, passes, size_t(memoryKiB * 1024),
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw authError(codes::internal, QStringLiteral("Memoire insuffisante pour verifier le mot de passe."));
    // 32 bytes make 43 Base64 characters without padding; the macro also counts the closing null.
    char encoded[sodium_base64_ENCODED_LEN(sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(encoded, sizeof encoded, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_memzero(hash, sizeof hash);
    // Puts the hash behind its parameters, as crypto_pwhash_str does, so the result can equal a
    // stored text. Padding or another Base64 variant would break that match.
    return parameters + '$' + QByteArray(encoded);
}

} // namespace

PostgresAuthService::PostgresAuthService(QByteArray connectionString, QString authSchema,
                                         kvstore::KeyValueStore &localStore, QObject *parent)
    : SessionKeepingAuthService(localStore, parent),
      m_connection(std::make_shared<PgConnection>(std::move(connectionString), std::move(authSchema)))
{
    // One thread: the connection is used by one thread at a time, and requests keep their order.
    m_worker.setMaxThreadCount(1);
}

PostgresAuthService::~PostgresAuthService()
{
    // Blocks until the queued jobs have ended, so destruction can take as long as a running query
    // or key derivation.
    m_worker.waitForDone();
}

// Runs job on the worker thread and resumes the caller with its result or its exception. The
// result is kept in an optional, so a job must return a value: those with nothing to report return
// true.
template <typename Fn>
auto PostgresAuthService::onWorker(Fn job) -> QCoro::Task<std::invoke_result_t<Fn &, PgConnection &>>
{
    using T = std::invoke_result_t<Fn &, PgConnection &>;
    // The lambda holds its own share of the connection and a copy of the job, so it does not reach
    // through this object while it runs.
    QFuture<Outcome<T>> pending = QtConcurrent::run(&m_worker, [connection = m_connection, job]() mutable {
        Outcome<T> outcome;
        try {
            connection->connect();
            outcome.value.emplace(job(*connection));
        } catch (const docdb::CloudError &error) {
            // Translated here, before the worker takes another job, because the SQLSTATE is read
            // from the shared connection and a later statement could replace it.
            outcome.error = std::make_exception_ptr(translated(error, connection->lastSqlState()));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome<T> outcome = co_await pending;
    // Rethrown in the awaiting coroutine, so callers handle a job's failure like one of their own.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

// Looks up the account of a session by the hash of its secret. An empty result means the database
// gave no account for it; a failed query throws instead.
QCoro::Task<std::optional<AuthUser>> PostgresAuthService::sessionAccount(QByteArray sessionHash)
{
    const auto find = [sessionHash](PgConnection &db) -> std::optional<AuthUser> {
        const PgResult rows = db.exec("SELECT * FROM session_account($1::bytea)", {byteaParam(sessionHash)});
        return rows.rows() == 1 ? std::optional(userFromRow(rows, 0)) : std::nullopt;
    };
    auto finding = onWorker(find);
    co_return co_await finding;
}

QCoro::Task<std::optional<AuthUser>> PostgresAuthService::findSessionAccount(QString secret, QString)
{
    // The secret is hashed before the job is made, so the clear text does not enter the query.
    auto finding = sessionAccount(sessionSecretHash(secret));
    co_return co_await finding;
}

QCoro::Task<void> PostgresAuthService::revokeSession(QByteArray sessionHash)
{
    const auto revoke = [sessionHash](PgConnection &db) {
        db.exec("SELECT end_session($1::bytea)", {byteaParam(sessionHash)});
        return true;
    };
    auto revoking = onWorker(revoke);
    co_await revoking;
}

// Signs in with two queries: the first fetches the salt and cost for the address, the second
// presents the hash derived from them. The password itself stays in this process.
QCoro::Task<AuthUser> PostgresAuthService::signInWithEmailAndPassword(QString email, QString password)
{
    const QString normalized = checkedEmail(email);
    // Read before the job is queued, so the worker does not touch the session state of this
    // object. The server receives it along with the new session's hash.
    const QByteArray replaced = sessionHash();
    const auto check = [normalized, password, replaced](PgConnection &db) {
        // An unknown address gets a salt too, and costs the same derivation as a wrong password.
        const PgResult parameters = db.exec("SELECT sign_in_parameters($1)", {normalized.toUtf8()});
        const QByteArray hash = derivedHash(parameters.bytes(0, 0).toByteArray(), password);
        Grant grant;
        // The secret is made here and only its hash goes into the query; the clear secret travels
        // back in the grant for adopt.
        grant.secret = newSessionSecret();
        const PgResult rows = db.exec("SELECT * FROM sign_in_finish($1, $2, $3::bytea, $4::bytea)",
                                      {normalized.toUtf8(), hash, byteaParam(sessionSecretHash(grant.secret)),
                                       byteaParam(replaced)});
        // No row means the sign-in was refused, and the error does not say whether the address or
        // the password was wrong.
        if (rows.rows() != 1)
            throw authError(codes::invalidCredential);
        grant.user = userFromRow(rows, 0);
        return grant;
    };
    auto checking = onWorker(check);
    Grant grant = co_await checking;
    // Reached only once the server has accepted. A failure above throws first, so adopt is not
    // called for it.
    auto adopting = adopt(grant.user, grant.secret);
    co_return co_await adopting;
}

QCoro::Task<AuthUser> PostgresAuthService::createUserWithEmailAndPassword(QString email, QString password)
{
    const QString normalized = checkedEmail(email);
    // Checked here because the server receives only a hash, from which the length can no longer be
    // told.
    if (!isStrongEnoughPassword(password))
        throw authError(codes::weakPassword);
    const QByteArray replaced = sessionHash();
    // The slow password hash is computed inside the job, which keeps it off the UI thread.
    const auto create = [normalized, password, replaced](PgConnection &db) {
        Grant grant;
        grant.secret = newSessionSecret();
        // The server makes the uid and keeps the e-mail in its normal form.
        const PgResult rows = db.exec("SELECT uid, email FROM create_account($1, $2, $3::bytea, $4::bytea)",
                                      {normalized.toUtf8(), hashPassword(password),
                                       byteaParam(sessionSecretHash(grant.secret)), byteaParam(replaced)});
        // Display name and verified flag keep their defaults, unset and false, until the account
        // is read again.
        grant.user.uid = rows.text(0, 0);
        grant.user.email = rows.text(0, 1);
        grant.user.providerIds = QStringList{QStringLiteral("password")};
        return grant;
    };
    auto creating = onWorker(create);
    Grant grant = co_await creating;
    auto adopting = adopt(grant.user, grant.secret);
    co_return co_await adopting;
}

QCoro::Task<void> PostgresAuthService::updateDisplayName(QString displayName)
{
    // The uid is taken before the wait, as the signed-in account may change while the job runs.
    // applyDisplayName thus gets the account the request was made for.
    const QString uid = signedInUser().uid;
    const QByteArray hash = sessionHash();
    const auto update = [hash, displayName](PgConnection &db) {
        return db.exec("SELECT set_display_name($1::bytea, $2)", {byteaParam(hash), displayName.toUtf8()}).bytes(0, 0)
            == "t";
    };
    auto updating = onWorker(update);
    // Anything but "t" means the name was not stored, so the local account is left as it is.
    if (!co_await updating)
        throw authError(codes::userNotFound);
    applyDisplayName(uid, displayName);
}

QCoro::Task<void> PostgresAuthService::reload()
{
    const QString uid = signedInUser().uid;
    auto finding = sessionAccount(sessionHash());
    const std::optional<AuthUser> account = co_await finding;
    // A session without an account raises an error here rather than applying an empty account.
    if (!account)
        throw authError(codes::userNotFound);
    applyAccount(uid, *account);
}

QCoro::Task<void> PostgresAuthService::sendEmailVerification()
{
    signedInUser();
    const QByteArray hash = sessionHash();
    const auto record = [hash](PgConnection &db) {
        return db.exec("SELECT request_email_verification($1::bytea)", {byteaParam(hash)}).bytes(0, 0) == "t";
    };
    auto recording = onWorker(record);
    if (!co_await recording)
        throw authError(codes::userNotFound);
}

QCoro::Task<void> PostgresAuthService::sendPasswordResetEmail(QString email)
{
    const QString normalized = checkedEmail(email);
    const auto record = [normalized](PgConnection &db) {
        // The answer is not looked at, so the caller cannot learn from it whether the address has
        // an account.
        db.exec("SELECT request_password_reset($1)", {normalized.toUtf8()});
        return true;
    };
    auto recording = onWorker(record);
    co_await recording;
}

QCoro::Task<QList<OutboxMessage>> PostgresAuthService::readOutbox()
{
    const auto read = [](PgConnection &db) {
        // Turns the time into whole milliseconds, as fromMSecsSinceEpoch expects: 1.5 seconds
        // after the epoch gives 1500. The columns are named in the order in which the loop reads
        // them.
        const PgResult rows = db.exec(
            "SELECT id, kind, email, uid, (extract(epoch FROM requested_at) * 1000)::bigint FROM outbox_messages()");
        QList<OutboxMessage> messages;
        for (int i = 0; i < rows.rows(); ++i)
            messages.append(OutboxMessage{rows.int64(i, 0), rows.text(i, 1), rows.text(i, 2), rows.text(i, 3),
                                          QDateTime::fromMSecsSinceEpoch(rows.int64(i, 4), Qt::UTC)});
        return messages;
    };
    auto reading = onWorker(read);
    co_return co_await reading;
}

} // namespace auth
