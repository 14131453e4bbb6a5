#include "remote_auth_service.h"

#include "platform/auth/auth_user_wire.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/credential_rules.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/kvstore/key_value_store.h"

namespace auth {

namespace {

const QString networkRequestFailed = QStringLiteral("network-request-failed");
// Beside the base's uid and secret in the kept-session box, and cleared with them.
const QString accountKey = QStringLiteral("account");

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

// {"mail": "queued"} when the server keeps the mail for its relay; older servers say nothing.
MailDelivery deliveryOf(const QCborValue &answer)
{
    return answer[QLatin1StringView("mail")].toString() == QLatin1String("queued") ? MailDelivery::Queued
                                                                                   : MailDelivery::Sent;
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
    : SessionKeepingAuthService(localStore, parent), m_link(std::move(link)), m_localStore(localStore)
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
    const AuthUser adopted = co_await adopting;
    auto keeping = keepAccount(adopted);
    co_await keeping;
    co_return adopted;
}

QCoro::Task<void> RemoteAuthService::applyAnswer(QString uid, QCborValue answer)
{
    applyAccount(uid, userFromWire(answer[QLatin1StringView("user")]));
    const std::optional<AuthUser> user = currentUser();
    if (user && user->uid == uid) {
        auto keeping = keepAccount(*user);
        co_await keeping;
    }
}

QCoro::Task<void> RemoteAuthService::keepAccount(AuthUser user)
{
    try {
        auto opening = m_localStore.openBox(sessionBoxName);
        const std::shared_ptr<kvstore::Box> box = co_await opening;
        auto keeping = box->put(accountKey, userToWire(user).toVariantMap());
        co_await keeping;
    } catch (const kvstore::StoreError &) {
    }
}

QCoro::Task<std::optional<AuthUser>> RemoteAuthService::keptAccount(QString uid)
{
    std::optional<AuthUser> kept;
    try {
        auto opening = m_localStore.openBox(sessionBoxName);
        const std::shared_ptr<kvstore::Box> box = co_await opening;
        const QVariant stored = box->get(accountKey);
        if (stored.isValid() && !stored.isNull())
            kept = userFromWire(QCborValue::fromVariant(stored));
    } catch (const kvstore::StoreError &) {
    } catch (const docdb::CloudError &) {
    }
    if (kept && kept->uid != uid)
        kept.reset();
    co_return kept;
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

QCoro::Task<std::optional<AuthUser>> RemoteAuthService::findSessionAccount(QString secret, QString uid)
{
    // Set first, so that a connection made for this very request resumes the session too.
    m_link->setSessionSecret(secret);
    std::optional<docdb::CloudError> failure;
    try {
        auto resuming = call(QStringLiteral("resume"), fields({{"secret", secret}}));
        const QCborValue answer = co_await resuming;
        const AuthUser user = userFromWire(answer[QLatin1StringView("user")]);
        auto keeping = keepAccount(user);
        co_await keeping;
        co_return user;
    } catch (const docdb::CloudError &error) {
        failure = error;
    }
    if (failure->code() == networkRequestFailed) {
        // Signed in from what this device knows; the link keeps the secret and resumes the
        // session when the server is back, and a refusal then signs the account out.
        auto reading = keptAccount(uid);
        const std::optional<AuthUser> kept = co_await reading;
        if (kept)
            co_return kept;
    }
    m_link->setSessionSecret(QString());
    if (isSessionGone(*failure))
        co_return std::nullopt;
    throw *failure;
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
    auto applying = applyAnswer(uid, answer);
    co_await applying;
}

QCoro::Task<void> RemoteAuthService::reload()
{
    const QString uid = signedInUser().uid;
    auto reading = call(QStringLiteral("reload"));
    const QCborValue answer = co_await reading;
    auto applying = applyAnswer(uid, answer);
    co_await applying;
}

QCoro::Task<MailDelivery> RemoteAuthService::sendEmailVerification()
{
    signedInUser();
    auto sending = call(QStringLiteral("sendEmailVerification"));
    const QCborValue answer = co_await sending;
    co_return deliveryOf(answer);
}

QCoro::Task<MailDelivery> RemoteAuthService::sendPasswordResetEmail(QString email)
{
    auto sending = call(QStringLiteral("sendPasswordReset"), fields({{"email", checkedEmail(email)}}));
    const QCborValue answer = co_await sending;
    co_return deliveryOf(answer);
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
            auto forgetting = self->forgetSession(QStringLiteral(
                "Session fermee par le serveur (mot de passe reinitialise, compte supprime ou deconnexion) : "
                "reconnectez-vous."));
            co_await forgetting;
        } catch (const docdb::CloudError &) {
        }
    }(this);
}

} // namespace auth
