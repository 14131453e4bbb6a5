#pragma once

#include "auth_user.h"
#include "outbox_message.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

namespace auth {

// What became of an account mail once asked for.
enum class MailDelivery {
    // Handed to the mail relay.
    Sent,
    // Kept by the server while its relay cannot take it; sent by itself once it can.
    Queued,
};

// E-mail and password accounts. Every call is made on the UI thread and resumes there.
// Failures are docdb::CloudError with the tag authErrorTag and a code of auth_error.h.
class AuthService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<AuthUser> currentUser() const = 0;

    // Signs the account kept from an earlier run back in, when its session is still valid;
    // otherwise forgets the kept session. Emits both signals when an account comes back.
    virtual QCoro::Task<void> restoreSession() = 0;

    // The e-mail is trimmed and lower-cased; the password is used exactly as given.
    virtual QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) = 0;
    // Creates the account and signs it in.
    virtual QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<void> signOut() = 0;

    virtual QCoro::Task<void> updateDisplayName(QString displayName) = 0;
    // Re-reads the current account (e-mail verified flag, display name).
    virtual QCoro::Task<void> reload() = 0;

    virtual QCoro::Task<MailDelivery> sendEmailVerification() = 0;
    // Succeeds for an unknown address too, so that it does not reveal which accounts exist.
    virtual QCoro::Task<MailDelivery> sendPasswordResetEmail(QString email) = 0;
    // Mail requests, oldest first, for an administrator.
    virtual QCoro::Task<QList<OutboxMessage>> readOutbox() = 0;

    // An opaque token of the current session; forceRefresh makes a new one.
    virtual QCoro::Task<QString> getIdToken(bool forceRefresh = false) = 0;

    // Why the account store, not this device, signed the account out last (French, for the
    // login page); empty when it did not, and again once an account signs in.
    virtual QString endedSessionNotice() const { return {}; }

signals:
    // Sign-in, sign-out and token refresh; read currentUser() for the account.
    void idTokenChanged();
    // Everything idTokenChanged covers, plus changes of the account's profile.
    void userChanged();
};

} // namespace auth
