/*
 * Runs the changes to staff, access requests and invitations, then makes the affected lists load
 * again. Most actions hand perform three things: the repository call, the member function that
 * invalidates what the call changed, and the success message. perform turns exceptions into error
 * results, so those actions do not throw to the screen. Creating an invitation goes its own way,
 * because its caller needs the invitation itself and not a message.
 */
#include "user_management_controller.h"

#include "auth_providers.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

#include <stdexcept>

namespace auth {

using core::SettingsActionResult;

// Awaits the call, then refreshes, then reports. A new role, for example, is stored first, then
// the staff list and the current profile are invalidated, then "Rôle mis à jour." is returned.
// After a failure nothing is invalidated and the lists stay as they were.
QCoro::Task<SettingsActionResult> UserManagementController::perform(RepositoryCall call, Refresh refresh,
                                                                    QString successMessage)
{
    std::exception_ptr failure;
    try {
        // Read for each action, so a change of restaurant is picked up, and inside the try, so a
        // failure to obtain the repository also becomes an error result.
        const auto repository = m_container.read(authRepositoryProvider);
        co_await call(*repository);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return SettingsActionResult::error(QStringLiteral("Erreur : ") + state::describeError(failure).text);
    (this->*refresh)();
    co_return SettingsActionResult::success(successMessage);
}

QCoro::Task<SettingsActionResult> UserManagementController::approveAccessRequest(AccessApproval approval)
{
    return perform([approval](AuthGateway &repository) { return repository.approveAccessRequest(approval); },
                   &UserManagementController::invalidateAfterApproval,
                   QStringLiteral("Utilisateur ajoute au restaurant."));
}

QCoro::Task<SettingsActionResult> UserManagementController::rejectAccessRequest(QString userId)
{
    return perform([userId](AuthGateway &repository) { return repository.rejectAccessRequest(userId); },
                   &UserManagementController::invalidateAccessRequests, QStringLiteral("Demande refusee."));
}

QCoro::Task<SettingsActionResult> UserManagementController::updateUserRole(QString role, QString userId)
{
    return perform([role, userId](AuthGateway &repository) { return repository.updateUserRole(role, userId); },
                   &UserManagementController::invalidateUsers, QStringLiteral("Rôle mis à jour."));
}

QCoro::Task<SettingsActionResult> UserManagementController::updateUserActiveStatus(bool active, QString userId)
{
    return perform(
        [active, userId](AuthGateway &repository) { return repository.updateUserActiveStatus(active, userId); },
        &UserManagementController::invalidateUsers,
        active ? QStringLiteral("Compte activé.") : QStringLiteral("Compte désactivé."));
}

QCoro::Task<SettingsActionResult> UserManagementController::deactivateUserInvite(QString inviteCode)
{
    return perform(
        [inviteCode](AuthGateway &repository) { return repository.deactivateRestaurantInvite(inviteCode); },
        &UserManagementController::invalidateInvites, QStringLiteral("Invitation annulee."));
}

QCoro::Task<RestaurantInvite> UserManagementController::createPhysicalJoinInvite()
{
    const auto session = m_container.read(core::appSessionProvider);
    const core::AppSession *current = session.valueOrNull();
    // A session without a value stops here as well, before the repository is asked for anything.
    if (!current || current->status != core::AppSessionStatus::ready)
        throw std::logic_error("Session restaurant indisponible.");
    const auto repository = m_container.read(authRepositoryProvider);
    const RestaurantInvite invite = co_await repository->createRestaurantInvite();
    // Reached only when the invitation was created; a refusal leaves through the exception and the
    // list is not reloaded.
    invalidateInvites();
    co_return invite;
}

void UserManagementController::invalidateUsers()
{
    m_container.invalidate(staffUsersStreamProvider);
    // The changed account may be the one signed in, whose rights derive from this profile.
    m_container.invalidate(currentUserProfileProvider);
}

void UserManagementController::invalidateAccessRequests()
{
    m_container.invalidate(restaurantAccessRequestsStreamProvider);
}

void UserManagementController::invalidateUsersAndAccessRequests()
{
    invalidateUsers();
    invalidateAccessRequests();
}

void UserManagementController::invalidateAfterApproval()
{
    // An approval refreshes all the lists, invitations included, where a rejection refreshes the
    // requests alone.
    invalidateUsersAndAccessRequests();
    invalidateInvites();
}

void UserManagementController::invalidateInvites()
{
    m_container.invalidate(restaurantInvitesStreamProvider);
}

} // namespace auth
