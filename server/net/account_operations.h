#pragma once

#include "platform/auth/auth_user.h"

#include <QCborMap>
#include <QCborValue>
#include <QString>

#include <chrono>
#include <optional>

namespace server {
class AccountDirectory;
}

namespace server::mail {
class SmtpRelay;
}

namespace server::net {

// What an account operation did to the connection's signed-in account.
struct AccountAnswer {
    // Account work runs once even when its connection breaks under it: every sign-in attempt
    // counts towards the lock.
    static constexpr bool repeatableOnLostConnection = false;

    enum class Binding {
        Keep,   // unchanged
        Bind,   // `user` and `secret` are now the connection's account
        Unbind, // the connection is anonymous again
    };
    QCborValue ok;
    Binding binding = Binding::Keep;
    auth::AuthUser user;
    QString secret;
};

// The account requests of one connection, run on a worker. Failures throw docdb::CloudError
// with the accounts' tag and code.
class AccountOperations {
public:
    // `secret`: the session bound to the connection (empty: signed out).
    // `mailInterval`: one address gets at most one reset and one address check in it.
    // `relay`: sends the account mails; without one they are refused. A mail request answers
    // {"mail": "sent"} when the relay takes mail now, {"mail": "queued"} when the mail waits
    // for it (the same for an unknown address: the relay alone decides).
    AccountOperations(AccountDirectory &accounts, QString secret,
                      std::chrono::seconds mailInterval = std::chrono::seconds(60), const mail::SmtpRelay *relay = nullptr);

    static bool handles(const QString &op);
    AccountAnswer run(const QString &op, const QCborMap &request);

private:
    AccountAnswer signedIn(const auth::AuthUser &user, const QString &secret, bool withSecret) const;
    AccountAnswer refreshed(const auth::AuthUser &user) const;
    // The connection's earlier session ends when another is bound in its place.
    void endReplacedSession(const QString &newSecret);
    const QString &requireSecret() const;
    const mail::SmtpRelay &requireRelay() const;
    AccountAnswer mailAnswer() const;

    AccountDirectory &m_accounts;
    QString m_secret;
    std::chrono::seconds m_mailInterval;
    const mail::SmtpRelay *m_relay;
};

} // namespace server::net
