/*
 * Runs the account requests of a signed-in session against the SQLite database. A request that
 * needs the database gathers its inputs on the calling side (checked e-mail, clock, hash of the
 * current session), captures them by value in a lambda and passes that to onWorker, which runs it
 * on the one pool thread and returns its result or rethrows its exception. Sign-in and
 * registration write the new session inside their job and then give the account and the plain
 * secret to adopt. Display-name changes and reloads write or read the row first and update the
 * signed-in user afterwards.
 */
#include "sqlite_auth_service.h"

#include "auth_error.h"
#include "credential_rules.h"
#include "password_hash.h"
#include "session_tokens.h"
#include "sqlite_auth_database.h"

#include "platform/docdb/document_path.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace auth {

namespace {

// What a job leaves in its future: its result, or the exception it threw. Carrying the exception
// as data lets onWorker rethrow it on the awaiting side with its original type.
template <typename T>
struct Outcome {
    // Empty exactly when error is set; being optional, it also spares T a default constructor.
    std::optional<T> value;
    std::exception_ptr error;
};

} // namespace

// An account the worker has let in, with the secret of its new session.
struct SqliteAuthService::Grant {
    // Empty when sign-in was refused; failureCode then says why. Registration throws its refusals
    // instead.
    std::optional<AuthUser> user;
    QString secret;
    QString failureCode;
};

SqliteAuthService::SqliteAuthService(QString databasePath, kvstore::KeyValueStore &localStore, Clock clock,
                                     QObject *parent)
    : SessionKeepingAuthService(localStore, parent),
      m_database(std::make_shared<SqliteAuthDatabase>(std::move(databasePath))),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    // One thread: the connection is used by one thread at a time, and requests keep their order.
    m_worker.setMaxThreadCount(1);
    // The stand-in hash of unknown addresses is made by the first sign-in that needs it, not
    // here: its 64 MiB derivation doubled the memory of every start.
}

// Blocks until the jobs already handed to the pool have finished.
SqliteAuthService::~SqliteAuthService()
{
    m_worker.waitForDone();
}

// The job must return a value, since Outcome keeps it in an optional; jobs with nothing to report
// therefore return true.
template <typename Fn>
auto SqliteAuthService::onWorker(Fn job) -> QCoro::Task<std::invoke_result_t<Fn &, SqliteAuthDatabase &>>
{
    using T = std::invoke_result_t<Fn &, SqliteAuthDatabase &>;
    // The job and a shared pointer to the database are copied into the task, so neither depends on
    // this coroutine's frame while the worker runs.
    QFuture<Outcome<T>> pending = QtConcurrent::run(&m_worker, [database = m_database, job]() mutable {
        Outcome<T> outcome;
        try {
            outcome.value.emplace(job(*database));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome<T> outcome = co_await pending;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

// Gives the account only when the stored session belongs to uid. A missing session compares as an
// empty optional, which differs from any uid, so it ends like a session of another account; a
// session whose account row is gone also gives nothing.
QCoro::Task<std::optional<AuthUser>> SqliteAuthService::findSessionAccount(QString secret, QString uid)
{
    const QByteArray sessionHash = sessionSecretHash(secret);
    const auto find = [sessionHash, uid](SqliteAuthDatabase &db) -> std::optional<AuthUser> {
        if (db.sessionUid(sessionHash) != uid)
            return std::nullopt;
        const auto account = db.findByUid(uid);
        return account ? std::optional(account->user) : std::nullopt;
    };
    auto finding = onWorker(find);
    co_return co_await finding;
}

QCoro::Task<void> SqliteAuthService::revokeSession(QByteArray sessionHash)
{
    const auto revoke = [sessionHash](SqliteAuthDatabase &db) {
        db.deleteSession(sessionHash);
        return true;
    };
    auto revoking = onWorker(revoke);
    co_await revoking;
}

QCoro::Task<AuthUser> SqliteAuthService::signInWithEmailAndPassword(QString email, QString password)
{
    const QString normalized = checkedEmail(email);
    const QDateTime now = m_clock();
    // Taken before the wait, so the session replaced is the one held when the call was made.
    const QByteArray replaced = sessionHash();
    const auto check = [normalized, password, replaced, now](SqliteAuthDatabase &db) {
        Grant result;
        // Counted as a failure before the password is looked at, and forgotten on success.
        if (!db.reserveSignInAttempt(normalized, now)) {
            // Returned before the lookup and the password check, so a held address costs no key
            // derivation.
            result.failureCode = codes::tooManyRequests;
            return result;
        }
        const auto account = db.findByEmail(normalized);
        const bool matches = verifyPassword(account ? account->passwordHash : unknownAccountHash(), password);
        if (!account || !matches) {
            result.failureCode = codes::invalidCredential;
            return result;
        }
        // Also clears the attempt reserved above, which would otherwise count against the next
        // sign-ins.
        db.forgetSignInFailures(normalized);
        result.user = account->user;
        result.secret = newSessionSecret();
        // The database gets only the hash of the secret; the plain secret leaves the job in the
        // grant, for adopt.
        db.replaceSession(replaced, sessionSecretHash(result.secret), account->user.uid, now);
        return result;
    };
    auto checking = onWorker(check);
    Grant grant = co_await checking;
    if (!grant.user)
        throw authError(grant.failureCode);
    auto adopting = adopt(*grant.user, grant.secret);
    co_return co_await adopting;
}

QCoro::Task<AuthUser> SqliteAuthService::createUserWithEmailAndPassword(QString email, QString password)
{
    const QString normalized = checkedEmail(email);
    if (!isStrongEnoughPassword(password))
        throw authError(codes::weakPassword);
    const QByteArray replaced = sessionHash();
    const QDateTime now = m_clock();
    // Refusals leave this job as exceptions, which onWorker rethrows, so the grant that comes back
    // has its user set.
    const auto create = [normalized, password, replaced, now](SqliteAuthDatabase &db) {
        // Checked first so that a taken address costs no hashing; the unique index settles races.
        if (db.findByEmail(normalized))
            throw authError(codes::emailAlreadyInUse);
        AccountRecord account;
        account.user.uid = docdb::paths::autoId();
        account.user.email = normalized;
        account.user.providerIds = QStringList{QStringLiteral("password")};
        account.passwordHash = hashPassword(password);
        db.insertAccount(account, now);
        Grant result;
        result.user = account.user;
        result.secret = newSessionSecret();
        db.replaceSession(replaced, sessionSecretHash(result.secret), account.user.uid, now);
        return result;
    };
    auto creating = onWorker(create);
    Grant grant = co_await creating;
    auto adopting = adopt(*grant.user, grant.secret);
    co_return co_await adopting;
}

QCoro::Task<void> SqliteAuthService::updateDisplayName(QString displayName)
{
    // Read before the wait and passed on with the new name afterwards, because the signed-in user
    // may have changed while the worker ran.
    const QString uid = signedInUser().uid;
    const auto update = [uid, displayName](SqliteAuthDatabase &db) { return db.setDisplayName(uid, displayName); };
    auto updating = onWorker(update);
    const bool updated = co_await updating;
    if (!updated)
        throw authError(codes::userNotFound);
    applyDisplayName(uid, displayName);
}

QCoro::Task<void> SqliteAuthService::reload()
{
    const QString uid = signedInUser().uid;
    const auto find = [uid](SqliteAuthDatabase &db) { return db.findByUid(uid); };
    auto finding = onWorker(find);
    const std::optional<AccountRecord> account = co_await finding;
    if (!account)
        throw authError(codes::userNotFound);
    applyAccount(uid, account->user);
}

QCoro::Task<MailDelivery> SqliteAuthService::sendEmailVerification()
{
    const AuthUser user = signedInUser();
    const QDateTime now = m_clock();
    const auto record = [user, now](SqliteAuthDatabase &db) {
        db.insertOutbox(OutboxMessage::verifyEmail, user.email.value_or(QString()), user.uid, now);
        return true;
    };
    auto recording = onWorker(record);
    co_await recording;
    // Handed over as far as this machine goes: to the outbox its administrator reads.
    co_return MailDelivery::Sent;
}

QCoro::Task<MailDelivery> SqliteAuthService::sendPasswordResetEmail(QString email)
{
    // Called for its check alone; the result is not used.
    checkedEmail(email);
    // One machine has no mail relay: its owner resets a password with the program's
    // --reset-password command. Known and unknown addresses get this same answer.
    throw authError(codes::mailNotConfigured);
    // Not reached, but co_return makes this function a coroutine, so the error above arrives
    // through the task instead of leaving the call itself.
    co_return MailDelivery::Queued;
}

QCoro::Task<void> SqliteAuthService::resetPassword(QString email, QString newPassword)
{
    const QString normalized = checkedEmail(email);
    if (!isStrongEnoughPassword(newPassword))
        throw authError(codes::weakPassword);
    const auto reset = [normalized, newPassword](SqliteAuthDatabase &db) {
        // Hashed inside the job, so the slow derivation stays off the calling thread; it runs
        // before the database can tell whether the e-mail has an account.
        return db.resetPassword(normalized, hashPassword(newPassword));
    };
    auto resetting = onWorker(reset);
    if (!co_await resetting)
        throw authError(codes::userNotFound);
}

QCoro::Task<QList<OutboxMessage>> SqliteAuthService::readOutbox()
{
    const auto read = [](SqliteAuthDatabase &db) { return db.outbox(); };
    auto reading = onWorker(read);
    co_return co_await reading;
}

} // namespace auth
