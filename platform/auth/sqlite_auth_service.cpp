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

const QString uidKey = QStringLiteral("uid");
const QString secretKey = QStringLiteral("refresh_secret");

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

} // namespace

// An account the worker has let in, with the secret of its new session.
struct SqliteAuthService::Grant {
    std::optional<AuthUser> user;
    QString secret;
    QString failureCode;
};

SqliteAuthService::SqliteAuthService(QString databasePath, kvstore::KeyValueStore &localStore, Clock clock,
                                     QObject *parent)
    : AuthService(parent), m_database(std::make_shared<SqliteAuthDatabase>(std::move(databasePath))),
      m_localStore(localStore),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    // One thread: the connection is used by one thread at a time, and requests keep their order.
    m_worker.setMaxThreadCount(1);
}

SqliteAuthService::~SqliteAuthService()
{
    m_worker.waitForDone();
}

template <typename Fn>
auto SqliteAuthService::onWorker(Fn job) -> QCoro::Task<std::invoke_result_t<Fn &, SqliteAuthDatabase &>>
{
    using T = std::invoke_result_t<Fn &, SqliteAuthDatabase &>;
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

const AuthUser &SqliteAuthService::signedInUser() const
{
    if (!m_user)
        throw authError(codes::noCurrentUser);
    return *m_user;
}

// Box failures reach callers as auth errors, like every other failure of the service.
QCoro::Task<SqliteAuthService::KeptSession> SqliteAuthService::readKeptSession()
{
    try {
        auto opening = m_localStore.openBox(sessionBoxName);
        std::shared_ptr<kvstore::Box> box = co_await opening;
        KeptSession kept{box->get(uidKey).toString(), box->get(secretKey).toString(), !box->keys().isEmpty()};
        co_return kept;
    } catch (const kvstore::StoreError &error) {
        throw authError(codes::internal, error.message());
    }
}

QCoro::Task<void> SqliteAuthService::keepSession(QString uid, QString secret)
{
    try {
        auto opening = m_localStore.openBox(sessionBoxName);
        std::shared_ptr<kvstore::Box> box = co_await opening;
        auto keepingUid = box->put(uidKey, uid);
        co_await keepingUid;
        auto keepingSecret = box->put(secretKey, secret);
        co_await keepingSecret;
    } catch (const kvstore::StoreError &error) {
        throw authError(codes::internal, error.message());
    }
}

QCoro::Task<void> SqliteAuthService::forgetKeptSession()
{
    try {
        auto opening = m_localStore.openBox(sessionBoxName);
        std::shared_ptr<kvstore::Box> box = co_await opening;
        auto clearing = box->clear();
        co_await clearing;
    } catch (const kvstore::StoreError &error) {
        throw authError(codes::internal, error.message());
    }
}

void SqliteAuthService::enter(AuthUser user, QByteArray sessionHash)
{
    m_user = std::move(user);
    m_sessionHash = std::move(sessionHash);
    m_idToken = newIdToken();
    emit idTokenChanged();
    emit userChanged();
}

QCoro::Task<AuthUser> SqliteAuthService::adopt(Grant grant)
{
    auto keeping = keepSession(grant.user->uid, grant.secret);
    co_await keeping;
    enter(*grant.user, sessionSecretHash(grant.secret));
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    co_return AuthUser(*m_user);
}

QCoro::Task<void> SqliteAuthService::restoreSession()
{
    if (m_user)
        co_return;
    auto reading = readKeptSession();
    const KeptSession kept = co_await reading;
    if (kept.uid.isEmpty() || kept.secret.isEmpty()) {
        if (kept.anyKey) {
            auto forgetting = forgetKeptSession();
            co_await forgetting;
        }
        co_return;
    }
    const QByteArray hash = sessionSecretHash(kept.secret);
    const auto find = [hash, uid = kept.uid](SqliteAuthDatabase &db) -> std::optional<AuthUser> {
        if (db.sessionUid(hash) != uid)
            return std::nullopt;
        const auto account = db.findByUid(uid);
        return account ? std::optional(account->user) : std::nullopt;
    };
    auto finding = onWorker(find);
    const std::optional<AuthUser> user = co_await finding;
    if (!user) {
        auto forgetting = forgetKeptSession();
        co_await forgetting;
        co_return;
    }
    enter(*user, hash);
}

QCoro::Task<AuthUser> SqliteAuthService::signInWithEmailAndPassword(QString email, QString password)
{
    const QString normalized = checkedEmail(email);
    const QDateTime now = m_clock();
    // Refused before the password is even looked at.
    if (!m_limiter.allows(normalized, now))
        throw authError(codes::tooManyRequests);
    const QByteArray replaced = m_sessionHash;
    const auto check = [normalized, password, replaced, now](SqliteAuthDatabase &db) {
        Grant result;
        const auto account = db.findByEmail(normalized);
        if (!account) {
            result.failureCode = codes::userNotFound;
        } else if (!verifyPassword(account->passwordHash, password)) {
            result.failureCode = codes::wrongPassword;
        } else {
            result.user = account->user;
            result.secret = newSessionSecret();
            db.replaceSession(replaced, sessionSecretHash(result.secret), account->user.uid, now);
        }
        return result;
    };
    auto checking = onWorker(check);
    Grant grant = co_await checking;
    if (!grant.user) {
        m_limiter.recordFailure(normalized, m_clock());
        throw authError(grant.failureCode);
    }
    m_limiter.forget(normalized);
    auto adopting = adopt(std::move(grant));
    co_return co_await adopting;
}

QCoro::Task<AuthUser> SqliteAuthService::createUserWithEmailAndPassword(QString email, QString password)
{
    const QString normalized = checkedEmail(email);
    if (!isStrongEnoughPassword(password))
        throw authError(codes::weakPassword);
    const QByteArray replaced = m_sessionHash;
    const QDateTime now = m_clock();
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
    auto adopting = adopt(std::move(grant));
    co_return co_await adopting;
}

QCoro::Task<void> SqliteAuthService::signOut()
{
    if (!m_user)
        co_return;
    const QByteArray hash = m_sessionHash;
    m_user.reset();
    m_sessionHash.clear();
    m_idToken.clear();
    emit idTokenChanged();
    emit userChanged();
    // Both are attempted even when one fails, so the session cannot come back at the next start.
    std::exception_ptr failure;
    const auto revoke = [hash](SqliteAuthDatabase &db) {
        db.deleteSession(hash);
        return true;
    };
    try {
        auto revoking = onWorker(revoke);
        co_await revoking;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        auto forgetting = forgetKeptSession();
        co_await forgetting;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SqliteAuthService::updateDisplayName(QString displayName)
{
    const QString uid = signedInUser().uid;
    const auto update = [uid, displayName](SqliteAuthDatabase &db) { return db.setDisplayName(uid, displayName); };
    auto updating = onWorker(update);
    const bool updated = co_await updating;
    if (!updated)
        throw authError(codes::userNotFound);
    if (m_user && m_user->uid == uid) {
        m_user->displayName = displayName;
        emit userChanged();
    }
}

QCoro::Task<void> SqliteAuthService::reload()
{
    const QString uid = signedInUser().uid;
    const auto find = [uid](SqliteAuthDatabase &db) { return db.findByUid(uid); };
    auto finding = onWorker(find);
    const std::optional<AccountRecord> account = co_await finding;
    if (!account)
        throw authError(codes::userNotFound);
    if (m_user && m_user->uid == uid && *m_user != account->user) {
        m_user = account->user;
        emit userChanged();
    }
}

QCoro::Task<void> SqliteAuthService::sendEmailVerification()
{
    const AuthUser user = signedInUser();
    const QDateTime now = m_clock();
    const auto record = [user, now](SqliteAuthDatabase &db) {
        db.insertOutbox(OutboxMessage::verifyEmail, user.email.value_or(QString()), user.uid, now);
        return true;
    };
    auto recording = onWorker(record);
    co_await recording;
}

QCoro::Task<void> SqliteAuthService::sendPasswordResetEmail(QString email)
{
    const QString normalized = checkedEmail(email);
    const QDateTime now = m_clock();
    const auto record = [normalized, now](SqliteAuthDatabase &db) {
        if (const auto account = db.findByEmail(normalized))
            db.insertOutbox(OutboxMessage::passwordReset, normalized, account->user.uid, now);
        return true;
    };
    auto recording = onWorker(record);
    co_await recording;
}

QCoro::Task<QList<OutboxMessage>> SqliteAuthService::readOutbox()
{
    const auto read = [](SqliteAuthDatabase &db) { return db.outbox(); };
    auto reading = onWorker(read);
    co_return co_await reading;
}

QCoro::Task<QString> SqliteAuthService::getIdToken(bool forceRefresh)
{
    signedInUser();
    if (forceRefresh || m_idToken.isEmpty()) {
        m_idToken = newIdToken();
        if (forceRefresh) {
            emit idTokenChanged();
            emit userChanged();
        }
    }
    co_return QString(m_idToken);
}

} // namespace auth
