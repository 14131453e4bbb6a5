#pragma once

#include "mail_links.h"
#include "password_deriver.h"

#include "platform/auth/auth_user.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QString>

#include <chrono>
#include <optional>

namespace docdb {
class PgConnection;
}

namespace server {

struct SignedInAccount {
    auth::AuthUser user;
    // The session's secret, handed to the device once; the database keeps only its hash.
    QString secret;
};

// The accounts, touched only by the server's database role. The password reaches the server
// over TLS; the server derives the Argon2id hash (in a child process of its own, started at
// the first derivation) and compares. Used by one thread at a time over a connection it does
// not own. Failures are docdb::CloudError with auth::authErrorTag and the codes of
// platform/auth/auth_error.h.
class AccountDirectory {
public:
    // `derivationCommand`: the program deriving passwords and its arguments.
    AccountDirectory(docdb::PgConnection &connection, QString authSchema,
                     QStringList derivationCommand = PasswordDeriver::ownCommand());

    // Creates or upgrades the account tables; safe to run from several servers at once.
    void ensureSchema();

    // "invalid-credential" for an unknown e-mail and a wrong password alike; after 5 failures
    // of an address within 15 minutes "too-many-requests", counted in the server's own
    // transaction so that no caller can undo a failure.
    SignedInAccount signIn(const QString &email, const QString &password);
    SignedInAccount createAccount(const QString &email, const QString &password);
    // The account of a kept session; "invalid-credential" when the session is gone.
    auth::AuthUser resume(const QString &secret);
    void endSession(const QString &secret);
    // Those of these sessions that are still kept.
    QSet<QString> keptSessions(const QStringList &secrets);
    // Rung when sessions end (NOTIFY without payload).
    QByteArray sessionsChannel() const;
    // These three answer "user-not-found" when the session is gone (ended elsewhere, or
    // by a password reset).
    auth::AuthUser setDisplayName(const QString &secret, const QString &displayName);
    auth::AuthUser account(const QString &secret);
    // Records an address check of the session's account in the outbox, at most once per
    // `interval` for one address; later requests within it record nothing.
    void requestEmailVerification(const QString &secret, std::chrono::seconds interval = std::chrono::seconds(60));
    // Does the same work for an unknown address, so that neither the answer nor its time
    // tells anything. An address is taken at most once per `interval`; later requests
    // within it record nothing.
    void requestPasswordReset(const QString &email, std::chrono::seconds interval = std::chrono::seconds(60));

    // The links of the mails sent (server/mail): `tokenHash` as mail_links::tokenHash makes it.
    MailLink mailLink(const QString &kind, const QByteArray &tokenHash);
    // Sets the password of the link's account, ends every session of that account (the
    // servers end them on every connection) and spends this link and the account's other
    // reset links. Valid when done; otherwise what the link was, and nothing changes.
    // Throws "weak-password" for a password the app would refuse.
    LinkState resetPasswordByLink(const QByteArray &tokenHash, const QString &password);
    // Marks the link's address verified and spends the link.
    LinkState verifyEmailByLink(const QByteArray &tokenHash);

private:
    struct SignInAttempt;

    QByteArray sql(const char *text) const;
    template <typename Fn>
    auto guarded(Fn fn) -> decltype(fn());
    void pruneOldFailures();
    static QByteArray intervalText(std::chrono::seconds interval);
    // Of the table of the last requests per address (reset_requests, verification_requests).
    void forgetMailRequestsOlderThan(const char *table, const QByteArray &within);
    SignInAttempt attemptSignIn(const QString &email, const QString &password);
    QString openSession(const QString &uid);
    std::optional<auth::AuthUser> sessionAccount(const QString &secret);
    // In a transaction: marks the link used when it is valid; its account's uid then.
    std::optional<QString> spendLink(const QString &kind, const QByteArray &tokenHash, LinkState &state);
    void checkNewPassword(const QString &password);

    docdb::PgConnection &m_connection;
    QString m_authSchema;
    PasswordDeriver m_deriver;
};

} // namespace server
