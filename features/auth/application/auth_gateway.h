#pragma once

#include "features/auth/domain/app_user_profile.h"
#include "features/auth/domain/own_profile_update.h"
#include "features/auth/domain/restaurant_access_request.h"
#include "features/auth/domain/restaurant_invite.h"

#include "platform/auth/auth_service.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace auth {

struct AccountRegistration {
    QString displayName;
    QString email;
    QString jobTitle;
    QString password;
    QString phone;
    QString username;
};

struct AccessApproval {
    QString displayName;
    QString jobTitle;
    QString phone;
    QString role;
    QString userId;
};

// The account, the members, the access requests and the invitations of the active
// restaurant, as the screens and the other areas reach them; the data layer stores them.
class AuthGateway {
public:
    virtual ~AuthGateway() = default;

    // The trimmed active restaurant id; empty when there is none.
    virtual const QString &restaurantId() const = 0;

    // Account
    virtual state::Stream<std::optional<AuthUser>> authStateChanges() const = 0;
    virtual QCoro::Task<void> signInWithEmail(QString email, QString password) = 0;
    // The address check's mail; none when the account is verified already or the server
    // cannot send it (no relay, too many asked): the account is made all the same.
    virtual QCoro::Task<std::optional<MailDelivery>> registerWithEmail(AccountRegistration account) = 0;
    virtual QCoro::Task<void> signOut() = 0;
    virtual QCoro::Task<MailDelivery> sendPasswordResetEmail(QString email) = 0;
    // Why the server signed the account out last (see AuthService); empty otherwise.
    virtual QString endedSessionNotice() const = 0;
    virtual QCoro::Task<void> saveCurrentUserProfile(OwnProfileUpdate profile) = 0;
    virtual state::Stream<std::optional<AppUserProfile>> watchCurrentUserProfile() = 0;

    // Members, access requests and invitations; the changes are for active administrators only.
    virtual state::Stream<QList<AppUserProfile>> watchStaffUsers() = 0;
    virtual state::Stream<QList<RestaurantAccessRequest>> watchAccessRequests() = 0;
    virtual state::Stream<QList<RestaurantInvite>> watchRestaurantInvites() = 0;
    virtual QCoro::Task<QList<AppUserProfile>> fetchStaffUsers() = 0;
    virtual QCoro::Task<void> approveAccessRequest(AccessApproval approval) = 0;
    virtual QCoro::Task<void> rejectAccessRequest(QString userId) = 0;
    virtual QCoro::Task<void> updateUserRole(QString role, QString userId) = 0;
    virtual QCoro::Task<void> updateUserActiveStatus(bool active, QString userId) = 0;
    virtual QCoro::Task<RestaurantInvite> createRestaurantInvite() = 0;
    virtual QCoro::Task<void> deactivateRestaurantInvite(QString inviteCode) = 0;
};

} // namespace auth
