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

    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace auth
