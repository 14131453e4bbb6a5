#pragma once

#include "auth_service.h"
#include "sign_in_attempt_limiter.h"

#include "platform/kvstore/key_value_store.h"

#include <QDateTime>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace auth {

class SqliteAuthDatabase;

// Accounts kept in tables of their own inside the embedded database file. SQLite and
// Argon2id run on one background thread; callers resume on the UI thread. The session
// secret that keeps the installation signed in lives in the local box "auth_session_v1";
// the database holds only its SHA-256.
class SqliteAuthService : public AuthService {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static inline const QString sessionBoxName = QStringLiteral("auth_session_v1");

    // localStore must outlive the service. clock defaults to the current UTC time.
    SqliteAuthService(QString databasePath, kvstore::KeyValueStore &localStore, Clock clock = {},
                      QObject *parent = nullptr);
    ~SqliteAuthService() override;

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
    struct Grant;
    struct KeptSession {
        QString uid;
        QString secret;
        bool anyKey = false;
    };

    template <typename Fn>
    auto onWorker(Fn job) -> QCoro::Task<std::invoke_result_t<Fn &, SqliteAuthDatabase &>>;

    const AuthUser &signedInUser() const;
    QCoro::Task<AuthUser> adopt(Grant grant);
    void enter(AuthUser user, QByteArray sessionHash);
    QCoro::Task<KeptSession> readKeptSession();
    QCoro::Task<void> keepSession(QString uid, QString secret);
    QCoro::Task<void> forgetKeptSession();

    std::shared_ptr<SqliteAuthDatabase> m_database;
    QThreadPool m_worker;
    kvstore::KeyValueStore &m_localStore;
    Clock m_clock;
    SignInAttemptLimiter m_limiter;
    std::optional<AuthUser> m_user;
    QByteArray m_sessionHash;
    QString m_idToken;
};

} // namespace auth
