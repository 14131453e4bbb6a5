#pragma once

#include "platform/auth/session_keeping_auth_service.h"

#include <QCborMap>
#include <QCborValue>

#include <memory>

namespace docdb::remote {
class RemoteLink;
}

namespace auth {

// Accounts kept by the document server. The password goes to the server over the link
// (TLS) and the server derives and compares; the device keeps only the session's secret,
// which the link sends first on every new connection so that the connection acts for the
// account. A kept session the server refuses on a reconnect signs the account out here.
// The account as last known is kept beside the session, so that a start while the server
// cannot be reached signs it back in from there; the server judges the session once back.
class RemoteAuthService : public SessionKeepingAuthService {
    Q_OBJECT

public:
    // localStore must outlive the service.
    RemoteAuthService(std::shared_ptr<docdb::remote::RemoteLink> link, kvstore::KeyValueStore &localStore,
                      QObject *parent = nullptr);
    ~RemoteAuthService() override;

    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> reload() override;
    QCoro::Task<MailDelivery> sendEmailVerification() override;
    QCoro::Task<MailDelivery> sendPasswordResetEmail(QString email) override;
    // Mail requests are read on the server only: always refused here.
    QCoro::Task<QList<OutboxMessage>> readOutbox() override;

protected:
    QCoro::Task<std::optional<AuthUser>> findSessionAccount(QString secret, QString uid) override;
    QCoro::Task<void> revokeSession(QByteArray sessionHash) override;

private:
    // One request; link failures become the auth errors the login page knows.
    QCoro::Task<QCborValue> call(QString op, QCborMap arguments = {});
    // Takes over the session the server granted ({"user", "secret"}).
    QCoro::Task<AuthUser> adoptGranted(QCborValue answer);
    // Re-reads the signed-in account from an answer {"user"}.
    QCoro::Task<void> applyAnswer(QString uid, QCborValue answer);
    // Best effort: without it, a start without the server finds nobody signed in.
    QCoro::Task<void> keepAccount(AuthUser user);
    QCoro::Task<std::optional<AuthUser>> keptAccount(QString uid);
    void onSessionRefused();

    std::shared_ptr<docdb::remote::RemoteLink> m_link;
    kvstore::KeyValueStore &m_localStore;
};

} // namespace auth
