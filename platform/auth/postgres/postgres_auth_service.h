#pragma once

#include "platform/auth/auth_service.h"
#include "platform/kvstore/key_value_store.h"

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
// on the UI thread. The session secret stays in the local box "auth_session_v1"
// and the server keeps only its SHA-256.
class PostgresAuthService : public AuthService {
    Q_OBJECT

public:
    static inline const QString sessionBoxName = QStringLiteral("auth_session_v1");

    // localStore must outlive the service. The connection string's password never
    // appears in an error text.
    PostgresAuthService(QByteArray connectionString, QString authSchema, kvstore::KeyValueStore &localStore,
                        QObject *parent = nullptr);
    ~PostgresAuthService() override;

    std::optional<AuthUser> currentUser() const override { return m_user; }

    QCoro::Task<void> restoreSession() override;
    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> reload() override;
    QCoro::Task<void> sendEmailVerification() override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    QCoro::Task<QList<OutboxMessage>> readOutbox() override;
    QCoro::Task<QString> getIdToken(bool forceRefresh = false) override;

private:
    struct Grant {
        AuthUser user;
        QString secret;
    };
    struct KeptSession {
        QString uid;
        QString secret;
        bool anyKey = false;
    };

    template <typename Fn>
    auto onWorker(Fn job) -> QCoro::Task<std::invoke_result_t<Fn &, docdb::PgConnection &>>;

    const AuthUser &signedInUser() const;
    QCoro::Task<AuthUser> adopt(Grant grant);
    void enter(AuthUser user, QByteArray sessionHash);
    QCoro::Task<KeptSession> readKeptSession();
    QCoro::Task<void> keepSession(QString uid, QString secret);
    QCoro::Task<void> forgetKeptSession();

    std::shared_ptr<docdb::PgConnection> m_connection;
    QThreadPool m_worker;
    kvstore::KeyValueStore &m_localStore;
    std::optional<AuthUser> m_user;
    QByteArray m_sessionHash;
    QString m_idToken;
};

} // namespace auth
