#include "remote_auth_service.h"

#include "remote_user.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/credential_rules.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/remote/remote_link.h"

namespace auth {

namespace {

const QString networkRequestFailed = QStringLiteral("network-request-failed");

QCborMap fields(std::initializer_list<std::pair<const char *, QString>> items)
{
    QCborMap map;
    for (const auto &[key, value] : items)
        map.insert(QLatin1StringView(key), value);
    return map;
}

// Failures of the link, in the words the login page knows.
docdb::CloudError translated(const docdb::CloudError &error)
{
    if (error.tag() == authErrorTag)
        return error;
    if (error.code() == docdb::codes::unavailable || error.code() == docdb::codes::deadlineExceeded)
        return authError(networkRequestFailed, QStringLiteral("Le serveur des comptes est injoignable."));
    return authError(codes::internal, error.message());
}

// The server's answers for a session it no longer knows.
bool isSessionGone(const docdb::CloudError &error)
{
    return error.tag() == authErrorTag
        && (error.code() == codes::invalidCredential || error.code() == codes::userNotFound);
}

} // namespace

RemoteAuthService::RemoteAuthService(std::shared_ptr<docdb::remote::RemoteLink> link,
                                     kvstore::KeyValueStore &localStore, QObject *parent)
    : SessionKeepingAuthService(localStore, parent), m_link(std::move(link))
{
    connect(m_link.get(), &docdb::remote::RemoteLink::sessionRefused, this, &RemoteAuthService::onSessionRefused);
}

RemoteAuthService::~RemoteAuthService() = default;

QCoro::Task<QCborValue> RemoteAuthService::call(QString op, QCborMap arguments)
{
    try {
        auto calling = m_link->call(std::move(op), std::move(arguments));
        co_return co_await calling;
    } catch (const docdb::CloudError &error) {
        throw translated(error);
    }
}

QCoro::Task<AuthUser> RemoteAuthService::adoptGranted(QCborValue answer)
{
    const AuthUser user = userFromWire(answer[QLatin1StringView("user")]);
    const QString secret = answer[QLatin1StringView("secret")].toString();
    if (secret.isEmpty())
        throw authError(codes::internal, QStringLiteral("Reponse du serveur des comptes illisible."));
    // At once: a connection made from now on must act for this account.
    m_link->setSessionSecret(secret);
    auto adopting = adopt(user, secret);
    co_return co_await adopting;
}

void RemoteAuthService::applyAnswer(const QString &uid, const QCborValue &answer)
{
    applyAccount(uid, userFromWire(answer[QLatin1StringView("user")]));
}

QCoro::Task<AuthUser> RemoteAuthService::signInWithEmailAndPassword(QString email, QString password)
{
    auto signingIn = call(QStringLiteral("signIn"), fields({{"email", checkedEmail(email)}, {"password", password}}));
    const QCborValue answer = co_await signingIn;
    auto adopting = adoptGranted(answer);
    co_return co_await adopting;
}

QCoro::Task<AuthUser> RemoteAuthService::createUserWithEmailAndPassword(QString email, QString password)
{
    const QString normalized = checkedEmail(email);
    if (!isStrongEnoughPassword(password))
        throw authError(codes::weakPassword);
    auto creating = call(QStringLiteral("createAccount"), fields({{"email", normalized}, {"password", password}}));
    const QCborValue answer = co_await creating;
    auto adopting = adoptGranted(answer);
    co_return co_await adopting;
}

QCoro::Task<std::optional<AuthUser>> RemoteAuthService::findSessionAccount(QString secret, QString)
{
    // Set first, so that a connection made for this very request resumes the session too.
    m_link->setSessionSecret(secret);
    try {
        auto resuming = call(QStringLiteral("resume"), fields({{"secret", secret}}));
        const QCborValue answer = co_await resuming;
        co_return userFromWire(answer[QLatin1StringView("user")]);
    } catch (const docdb::CloudError &error) {
        m_link->setSessionSecret(QString());
        if (isSessionGone(error))
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<void> RemoteAuthService::revokeSession(QByteArray)
{
    // The secret stays with the link until the server has heard the sign-out: a new
    // connection must resume the session before it can end it.
    try {
        auto signingOut = call(QStringLiteral("signOut"));
        co_await signingOut;
    } catch (...) {
        m_link->setSessionSecret(QString());
        throw;
    }
    m_link->setSessionSecret(QString());
}

QCoro::Task<void> RemoteAuthService::updateDisplayName(QString displayName)
{
    const QString uid = signedInUser().uid;
    auto updating = call(QStringLiteral("setDisplayName"), fields({{"name", displayName}}));
    const QCborValue answer = co_await updating;
    applyAnswer(uid, answer);
}

QCoro::Task<void> RemoteAuthService::reload()
{
    const QString uid = signedInUser().uid;
    auto reading = call(QStringLiteral("reload"));
    const QCborValue answer = co_await reading;
    applyAnswer(uid, answer);
}

QCoro::Task<void> RemoteAuthService::sendEmailVerification()
{
    signedInUser();
    auto sending = call(QStringLiteral("sendEmailVerification"));
    co_await sending;
}

QCoro::Task<void> RemoteAuthService::sendPasswordResetEmail(QString email)
{
    auto sending = call(QStringLiteral("sendPasswordReset"), fields({{"email", checkedEmail(email)}}));
    co_await sending;
}

QCoro::Task<QList<OutboxMessage>> RemoteAuthService::readOutbox()
{
    throw authError(codes::internal, QStringLiteral("Les messages en attente se lisent sur le serveur."));
    co_return {};
}

// The link has already dropped the refused secret.
void RemoteAuthService::onSessionRefused()
{
    // Runs on by itself; a failure to clear the kept box shows again at the next start.
    [](RemoteAuthService *self) -> QCoro::Task<void> {
        try {
            auto forgetting = self->forgetSession();
            co_await forgetting;
        } catch (const docdb::CloudError &) {
        }
    }(this);
}

} // namespace auth
