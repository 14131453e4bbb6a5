/*
 * Runs the life of one sign-in, from adoption or restart to sign-out, over two copies of its
 * state: the account, session hash and id token in memory, and the uid and secret in the local
 * box. adopt writes the box and then enters the account; restoreSession goes the other way, asking
 * the backend to confirm the kept pair before entering it. Sign-out and forgetSession empty memory
 * first and the box second. Memory changes complete before the signals go out, so a slot reads
 * consistent state.
 */
#include "session_keeping_auth_service.h"

#include "auth_error.h"
#include "session_tokens.h"

#include <exception>

namespace auth {

namespace {

const QString uidKey = QStringLiteral("uid");
const QString secretKey = QStringLiteral("refresh_secret");

} // namespace

SessionKeepingAuthService::SessionKeepingAuthService(kvstore::KeyValueStore &localStore, QObject *parent)
    : AuthService(parent), m_localStore(localStore)
{
}

// The reference points into m_user and dies with the sign-out, so copy what is needed before a
// co_await.
const AuthUser &SessionKeepingAuthService::signedInUser() const
{
    if (!m_user)
        throw authError(codes::noCurrentUser);
    return *m_user;
}

// Box failures reach callers as auth errors, like every other failure of the service.
QCoro::Task<SessionKeepingAuthService::KeptSession> SessionKeepingAuthService::readKeptSession()
{
    try {
        auto opening = m_localStore.openBox(sessionBoxName);
        std::shared_ptr<kvstore::Box> box = co_await opening;
        // anyKey also notices entries other than these two, such as ones a backend adds to the
        // same box, so that restoreSession can clear leftovers.
        KeptSession kept{box->get(uidKey).toString(), box->get(secretKey).toString(), !box->keys().isEmpty()};
        co_return kept;
    } catch (const kvstore::StoreError &error) {
        throw authError(codes::internal, error.message());
    }
}

QCoro::Task<void> SessionKeepingAuthService::keepSession(QString uid, QString secret)
{
    try {
        auto opening = m_localStore.openBox(sessionBoxName);
        std::shared_ptr<kvstore::Box> box = co_await opening;
        // An interruption between the two writes leaves a new uid with no secret or an older one;
        // restoreSession drops the first as incomplete and the second when the account found has
        // another uid.
        auto keepingUid = box->put(uidKey, uid);
        co_await keepingUid;
        auto keepingSecret = box->put(secretKey, secret);
        co_await keepingSecret;
    } catch (const kvstore::StoreError &error) {
        throw authError(codes::internal, error.message());
    }
}

QCoro::Task<void> SessionKeepingAuthService::forgetKeptSession()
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

void SessionKeepingAuthService::enter(AuthUser user, QByteArray sessionHash)
{
    m_endedSessionNotice.clear();
    m_user = std::move(user);
    m_sessionHash = std::move(sessionHash);
    m_idToken = newIdToken();
    emit idTokenChanged();
    emit userChanged();
}

QCoro::Task<AuthUser> SessionKeepingAuthService::adopt(AuthUser user, QString secret)
{
    // Stored first: if the box fails, the exception leaves the previous in-memory state untouched
    // and no signal is sent.
    auto keeping = keepSession(user.uid, secret);
    co_await keeping;
    enter(std::move(user), sessionSecretHash(secret));
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    co_return AuthUser(*m_user);
}

void SessionKeepingAuthService::applyAccount(const QString &uid, const AuthUser &account)
{
    // The answer may arrive after a sign-out or a change of account, hence the uid check; an
    // identical account sends no signal.
    if (m_user && m_user->uid == uid && *m_user != account) {
        m_user = account;
        emit userChanged();
    }
}

void SessionKeepingAuthService::applyDisplayName(const QString &uid, const QString &displayName)
{
    if (m_user && m_user->uid == uid) {
        m_user->displayName = displayName;
        emit userChanged();
    }
}

QCoro::Task<void> SessionKeepingAuthService::restoreSession()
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
    // If this throws, the box is left as it is, so a later start can try the same session again.
    auto finding = findSessionAccount(kept.secret, kept.uid);
    const std::optional<AuthUser> user = co_await finding;
    if (!user || user->uid != kept.uid) {
        auto forgetting = forgetKeptSession();
        co_await forgetting;
        co_return;
    }
    enter(*user, sessionSecretHash(kept.secret));
}

QCoro::Task<void> SessionKeepingAuthService::signOut()
{
    if (!m_user)
        co_return;
    // Memory is emptied before the backend is asked, so the user is signed out here even if
    // revoking fails.
    const QByteArray hash = leave();
    // Both are attempted even when one fails, so the session cannot come back at the next start.
    std::exception_ptr failure;
    try {
        auto revoking = revokeSession(hash);
        co_await revoking;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        auto forgetting = forgetKeptSession();
        co_await forgetting;
    } catch (...) {
        // The revocation error wins when both steps fail.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QByteArray SessionKeepingAuthService::leave()
{
    const QByteArray hash = m_sessionHash;
    m_user.reset();
    m_sessionHash.clear();
    m_idToken.clear();
    emit idTokenChanged();
    emit userChanged();
    return hash;
}

QCoro::Task<void> SessionKeepingAuthService::forgetSession(QString notice)
{
    // With nobody signed in the notice is dropped, but the box is still cleared.
    if (m_user) {
        // Set before the account goes: the screens that follow the change read it.
        m_endedSessionNotice = std::move(notice);
        leave();
    }
    auto forgetting = forgetKeptSession();
    co_await forgetting;
}

QCoro::Task<QString> SessionKeepingAuthService::getIdToken(bool forceRefresh)
{
    signedInUser();
    if (forceRefresh || m_idToken.isEmpty()) {
        m_idToken = newIdToken();
        // Only a forced refresh replaces a token others may hold, so only that is announced.
        if (forceRefresh) {
            emit idTokenChanged();
            emit userChanged();
        }
    }
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    co_return QString(m_idToken);
}

} // namespace auth
