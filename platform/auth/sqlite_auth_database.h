#pragma once

#include "auth_user.h"
#include "outbox_message.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct sqlite3;

namespace auth {

struct AccountRecord {
    AuthUser user;
    QByteArray passwordHash;
};

// The account tables inside the document store's SQLite file, reached through a
// connection of their own. Not thread-safe: one thread at a time. SQLite failures
// throw the "internal-error" auth error.
class SqliteAuthDatabase {
public:
    explicit SqliteAuthDatabase(QString path);
    ~SqliteAuthDatabase();

    SqliteAuthDatabase(const SqliteAuthDatabase &) = delete;
    SqliteAuthDatabase &operator=(const SqliteAuthDatabase &) = delete;

    std::optional<AccountRecord> findByEmail(const QString &email);
    std::optional<AccountRecord> findByUid(const QString &uid);
    // Throws "email-already-in-use" when the e-mail is taken.
    void insertAccount(const AccountRecord &account, const QDateTime &createdAt);
    // False when the account no longer exists.
    bool setDisplayName(const QString &uid, const QString &displayName);
    // Replaces the password hash and ends every kept session of the account, in one
    // transaction; false when no account has this e-mail.
    bool resetPassword(const QString &email, const QByteArray &passwordHash);

    // Counts the e-mail's failures of the last window and, below the limit, records this
    // attempt as one, in one transaction: concurrent attempts (other threads or processes)
    // cannot all pass. False when the e-mail is held. A successful attempt forgets them.
    bool reserveSignInAttempt(const QString &email, const QDateTime &now);
    void forgetSignInFailures(const QString &email);

    // Stores the new session and drops the replaced one (empty hash: none), in one transaction.
    void replaceSession(const QByteArray &replacedHash, const QByteArray &secretHash, const QString &uid,
                        const QDateTime &createdAt);
    std::optional<QString> sessionUid(const QByteArray &secretHash);
    void deleteSession(const QByteArray &secretHash);

    void insertOutbox(const QString &kind, const QString &email, const QString &uid, const QDateTime &requestedAt);
    QList<OutboxMessage> outbox();

private:
    sqlite3 *connection();
    void execute(const char *sql);
    // Runs body between BEGIN IMMEDIATE and COMMIT; rolls back when it throws.
    template <typename Body>
    auto inTransaction(Body body);

    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace auth
