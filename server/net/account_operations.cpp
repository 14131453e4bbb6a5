/*
 * Runs one account request for a connection and reports what it did to the connection's signed-in
 * account. The request's name selects a call to the account directory, and the result is packed
 * into an answer holding the reply for the device and the binding the connection must take over.
 * The session secret given at construction stays fixed: a new one leaves only through the answer.
 * Callers ask handles() first, because run() does not reject a name it does not know.
 */
#include "account_operations.h"

#include "wire_answers.h"

#include "server/accounts/account_directory.h"
#include "server/mail/smtp_relay.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/auth_user_wire.h"
#include "platform/auth/credential_rules.h"
#include "platform/docdb/wire/wire_codec.h"

namespace server::net {

namespace wire = docdb::wire;

namespace {

// Must match the branches of run(), whose last one has no test of its own: a name added here
// without a branch would be treated as sendPasswordReset.
const QStringList operations = {
    QStringLiteral("signIn"),         QStringLiteral("createAccount"),         QStringLiteral("resume"),
    QStringLiteral("signOut"),        QStringLiteral("setDisplayName"),        QStringLiteral("reload"),
    QStringLiteral("sendEmailVerification"), QStringLiteral("sendPasswordReset"),
};

QString text(const QCborMap &request, const char *field)
{
    return wire::requireText(request, QLatin1StringView(field));
}

} // namespace

AccountOperations::AccountOperations(AccountDirectory &accounts, QString secret, std::chrono::seconds mailInterval,
                                     const mail::SmtpRelay *relay)
    : m_accounts(accounts), m_secret(std::move(secret)), m_mailInterval(mailInterval), m_relay(relay)
{
}

bool AccountOperations::handles(const QString &op)
{
    return operations.contains(op);
}

AccountAnswer AccountOperations::run(const QString &op, const QCborMap &request)
{
    if (op == QLatin1String("signIn")) {
        const SignedInAccount account = m_accounts.signIn(text(request, "email"), text(request, "password"));
        endReplacedSession(account.secret);
        return signedIn(account.user, account.secret, true);
    }
    if (op == QLatin1String("createAccount")) {
        const SignedInAccount account = m_accounts.createAccount(text(request, "email"), text(request, "password"));
        endReplacedSession(account.secret);
        return signedIn(account.user, account.secret, true);
    }
    if (op == QLatin1String("resume")) {
        const QString secret = text(request, "secret");
        const auth::AuthUser user = m_accounts.resume(secret);
        endReplacedSession(secret);
        // The device sent this secret itself, so it is not sent back, unlike after signIn and
        // createAccount, where it is new to the device.
        return signedIn(user, secret, false);
    }
    if (op == QLatin1String("signOut")) {
        // Signing out without a session is no error: nothing is ended and the answer still
        // unbinds.
        if (!m_secret.isEmpty())
            m_accounts.endSession(m_secret);
        AccountAnswer answer;
        answer.binding = AccountAnswer::Binding::Unbind;
        return answer;
    }
    if (op == QLatin1String("setDisplayName"))
        return refreshed(m_accounts.setDisplayName(requireSecret(), text(request, "name")));
    if (op == QLatin1String("reload"))
        return refreshed(m_accounts.account(requireSecret()));
    if (op == QLatin1String("sendEmailVerification")) {
        // The session is checked before the relay, so a signed-out caller gets noCurrentUser even
        // when no relay is configured.
        const QString &secret = requireSecret();
        // Nothing would ever leave: nothing is kept to flood the address with later.
        requireRelay();
        m_accounts.requestEmailVerification(secret, m_mailInterval);
        return mailAnswer();
    }
    // sendPasswordReset
    const QString email = auth::checkedEmail(text(request, "email"));
    // Known and unknown addresses alike.
    requireRelay();
    m_accounts.requestPasswordReset(email, m_mailInterval);
    return mailAnswer();
}

const mail::SmtpRelay &AccountOperations::requireRelay() const
{
    if (!m_relay)
        throw auth::authError(auth::codes::mailNotConfigured);
    return *m_relay;
}

AccountAnswer AccountOperations::mailAnswer() const
{
    // Asked of the relay rather than of this mail: an unknown address, which sends nothing,
    // answers as a known one does.
    const bool takesMail = requireRelay().check().outcome == mail::RelayAnswer::Outcome::Accepted;
    // The binding stays at its default, Keep: asking for a mail does not touch the connection's
    // account.
    AccountAnswer answer;
    answer.ok = QCborMap{{QLatin1String("mail"), takesMail ? QStringLiteral("sent") : QStringLiteral("queued")}};
    return answer;
}

// The secret goes into the answer's own field in each case, for the connection to keep; withSecret
// decides only whether the device sees it in the "ok" value.
AccountAnswer AccountOperations::signedIn(const auth::AuthUser &user, const QString &secret, bool withSecret) const
{
    AccountAnswer answer;
    QCborMap ok;
    ok.insert(QLatin1String("user"), auth::userToWire(user));
    if (withSecret)
        ok.insert(QLatin1String("secret"), secret);
    answer.ok = ok;
    answer.binding = AccountAnswer::Binding::Bind;
    answer.user = user;
    answer.secret = secret;
    return answer;
}

// Binds the same secret again, so that the connection replaces its copy of the user with the one
// just changed or reloaded.
AccountAnswer AccountOperations::refreshed(const auth::AuthUser &user) const
{
    AccountAnswer answer = signedIn(user, m_secret, false);
    return answer;
}

// Call it after the directory has accepted the new session. Resuming the secret already bound ends
// nothing: with "A" bound, resuming "A" keeps it, while signing in and receiving "B" ends "A".
void AccountOperations::endReplacedSession(const QString &newSecret)
{
    // Ended only once the new one is granted: a failed sign-in leaves the connection as it was.
    // Left alive, the earlier secret would keep resuming an account nobody sees signed in.
    if (!m_secret.isEmpty() && m_secret != newSecret)
        m_accounts.endSession(m_secret);
}

const QString &AccountOperations::requireSecret() const
{
    if (m_secret.isEmpty())
        throw auth::authError(auth::codes::noCurrentUser);
    return m_secret;
}

} // namespace server::net
