#pragma once

#include "platform/auth/session_keeping_auth_service.h"

#include <QThreadPool>

#include <memory>

namespace docdb {
class PgConnection;
}

namespace auth {

// Accounts on the shared PostgreSQL database (schema.sql). The device's role
// cannot read the account tables: every step goes through the schema's
// functions. Sign-in fetches the Argon2id parameters and salt of the stored
// hash, derives the hash here and lets the server compare, so the stored hash
// never reaches a device; the server counts failures (5 per e-mail in 15
// minutes). libpq and Argon2id run on one background thread; callers resume
// on the UI thread.
class PostgresAuthService : public SessionKeepingAuthService {
    Q_OBJECT

public:
    // localStore must outlive the service. The connection string's password never
    // appears in an error text.
    PostgresAuthService(QByteArray connectionString, QString authSchema, kvstore::KeyValueStore &localStore,
                        QObject *parent = nullptr);
    ~PostgresAuthService() override;

    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> reload() override;
    QCoro::Task<void> sendEmailVerification() override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    QCoro::Task<QList<OutboxMessage>> readOutbox() override;

protected:
    QCoro::Task<std::optional<AuthUser>> findSessionAccount(QString secret, QString uid) override;
    QCoro::Task<void> revokeSession(QByteArray sessionHash) override;

private:
    struct Grant {
        AuthUser user;
        QString secret;
    };

    template <typename Fn>
    auto onWorker(Fn job) -> QCoro::Task<std::invoke_result_t<Fn &, docdb::PgConnection &>>;

    QCoro::Task<std::optional<AuthUser>> sessionAccount(QByteArray sessionHash);

    std::shared_ptr<docdb::PgConnection> m_connection;
    QThreadPool m_worker;
};

} // namespace auth
