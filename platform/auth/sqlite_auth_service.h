#pragma once

#include "session_keeping_auth_service.h"

#include <QDateTime>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace auth {

class SqliteAuthDatabase;

// Accounts kept in tables of their own inside the embedded database file. SQLite and
// Argon2id run on one background thread; callers resume on the UI thread.
class SqliteAuthService : public SessionKeepingAuthService {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // localStore must outlive the service. clock defaults to the current UTC time.
    SqliteAuthService(QString databasePath, kvstore::KeyValueStore &localStore, Clock clock = {},
                      QObject *parent = nullptr);
    ~SqliteAuthService() override;

    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> reload() override;
    QCoro::Task<MailDelivery> sendEmailVerification() override;
    QCoro::Task<MailDelivery> sendPasswordResetEmail(QString email) override;
    QCoro::Task<QList<OutboxMessage>> readOutbox() override;

    // What an administrator does for a password-reset request: sets the new password and
    // ends every kept session of the account, so that no device stays signed in with the old one.
    QCoro::Task<void> resetPassword(QString email, QString newPassword);

protected:
    QCoro::Task<std::optional<AuthUser>> findSessionAccount(QString secret, QString uid) override;
    QCoro::Task<void> revokeSession(QByteArray sessionHash) override;

private:
    struct Grant;

    template <typename Fn>
    auto onWorker(Fn job) -> QCoro::Task<std::invoke_result_t<Fn &, SqliteAuthDatabase &>>;

    std::shared_ptr<SqliteAuthDatabase> m_database;
    QThreadPool m_worker;
    Clock m_clock;
};

} // namespace auth
