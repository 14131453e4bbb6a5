#pragma once

#include "core/actions/settings_action_result.h"
#include "features/auth/application/auth_gateway.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace state {
class ProviderBase;
class ProviderContainer;
} // namespace state

namespace auth {

// The one way screens change staff accounts, access requests and invitations.
// Results carry a French message; failures read "Erreur : " and the error's text form.
// Rights are the repository's business: it refuses everyone but active administrators.
class UserManagementController {
public:
    explicit UserManagementController(state::ProviderContainer &container) : m_container(container) {}

    QCoro::Task<core::SettingsActionResult> approveAccessRequest(AccessApproval approval);
    QCoro::Task<core::SettingsActionResult> rejectAccessRequest(QString userId);
    QCoro::Task<core::SettingsActionResult> updateUserRole(QString role, QString userId);
    QCoro::Task<core::SettingsActionResult> updateUserActiveStatus(bool active, QString userId);
    QCoro::Task<core::SettingsActionResult> deactivateUserInvite(QString inviteCode);
    // Fails (unlike the others) when the session is not ready or the repository refuses.
    QCoro::Task<RestaurantInvite> createPhysicalJoinInvite();

private:
    using RepositoryCall = std::function<QCoro::Task<void>(AuthGateway &)>;
    using Refresh = void (UserManagementController::*)();

    QCoro::Task<core::SettingsActionResult> perform(RepositoryCall call, Refresh refresh, QString successMessage);

    void invalidateUsers();
    void invalidateAccessRequests();
    void invalidateUsersAndAccessRequests();
    void invalidateInvites();
    void invalidateAfterApproval();

    state::ProviderContainer &m_container;
};

} // namespace auth
