#pragma once

#include "auth_service.h"

#include "platform/kvstore/key_value_store.h"

#include <QByteArray>

namespace auth {

// What every backend does alike around the account store: the signed-in account held in
// memory, the session secret kept in the local box "auth_session_v1" across restarts (the
// account store keeps only its SHA-256), the opaque id token, sign-out and restoring the
// kept session. Backends say how a session is found and revoked.
class SessionKeepingAuthService : public AuthService {
    Q_OBJECT

public:
    static inline const QString sessionBoxName = QStringLiteral("auth_session_v1");

    std::optional<AuthUser> currentUser() const override { return m_user; }

    QCoro::Task<void> restoreSession() override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<QString> getIdToken(bool forceRefresh = false) override;
    QString endedSessionNotice() const override { return m_endedSessionNotice; }

protected:
    // localStore must outlive the service.
    explicit SessionKeepingAuthService(kvstore::KeyValueStore &localStore, QObject *parent = nullptr);

    // The account whose session has this secret, when it is still valid and belongs to uid.
    virtual QCoro::Task<std::optional<AuthUser>> findSessionAccount(QString secret, QString uid) = 0;
    // Ends the session in the account store.
    virtual QCoro::Task<void> revokeSession(QByteArray sessionHash) = 0;

    // Throws "no-current-user" when nobody is signed in.
    const AuthUser &signedInUser() const;
    // Hash of the current session; empty when signed out.
    QByteArray sessionHash() const { return m_sessionHash; }

    // Keeps the new session's secret, then signs the account in.
    QCoro::Task<AuthUser> adopt(AuthUser user, QString secret);
    // Applies a re-read account, when it is still the one signed in.
    void applyAccount(const QString &uid, const AuthUser &account);
    void applyDisplayName(const QString &uid, const QString &displayName);
    // Signs out on this device only, when the account store has already ended the session;
    // `notice` says why, to the login page.
    QCoro::Task<void> forgetSession(QString notice = {});

private:
    struct KeptSession {
        QString uid;
        QString secret;
        bool anyKey = false;
    };

    void enter(AuthUser user, QByteArray sessionHash);
    // Drops the signed-in account and returns its session's hash.
    QByteArray leave();
    QCoro::Task<KeptSession> readKeptSession();
    QCoro::Task<void> keepSession(QString uid, QString secret);
    QCoro::Task<void> forgetKeptSession();

    kvstore::KeyValueStore &m_localStore;
    std::optional<AuthUser> m_user;
    QByteArray m_sessionHash;
    QString m_idToken;
    QString m_endedSessionNotice;
};

} // namespace auth
