/*
 * Builds the provider graph of accounts and rights. The repository lies at the bottom and watches
 * the sign-in service, the document store, the clock, the timers and the active restaurant id; the
 * stream providers open their streams on the current repository. The rights lie on top and watch
 * the profile together with the authorization rules, so a changed role or restaurant reaches them
 * without a call. The user management controller gets the container instead of a repository,
 * because it reads and invalidates providers at the time of each action.
 */
#include "auth_providers.h"

#include "features/auth/data/auth_repository.h"
#include "core/session/session_providers.h"
#include "features/auth/application/user_management_controller.h"
#include "platform/state/provider_container.h"

namespace auth {

const state::Provider<std::shared_ptr<AuthGateway>> authRepositoryProvider(
    QStringLiteral("authRepositoryProvider"), [](state::Ref &ref) {
        const auto auth = ref.watch(core::firebaseAuthProvider);
        const auto store = ref.watch(core::documentStoreProvider);
        const auto clock = ref.watch(core::clockProvider);
        const auto timers = ref.watch(core::timerFactoryProvider);
        // Having no active restaurant is passed on as an empty id and is no error: signing in and
        // registering go through this same repository and must work before a restaurant is known.
        const QString restaurantId = ref.watch(core::activeRestaurantIdProvider).value_or(QString());
        return std::make_shared<AuthRepository>(auth, store, restaurantId, clock, timers);
    });

const state::StreamProvider<std::optional<AuthUser>> authStateChangesProvider(
    QStringLiteral("authStateChangesProvider"),
    [](state::Ref &ref) { return ref.watch(authRepositoryProvider)->authStateChanges(); });

const state::StreamProvider<std::optional<AppUserProfile>> currentUserProfileProvider(
    QStringLiteral("currentUserProfileProvider"),
    [](state::Ref &ref) { return ref.watch(authRepositoryProvider)->watchCurrentUserProfile(); });

const state::StreamProvider<QList<AppUserProfile>> staffUsersStreamProvider(
    QStringLiteral("staffUsersStreamProvider"),
    [](state::Ref &ref) { return ref.watch(authRepositoryProvider)->watchStaffUsers(); });

const state::StreamProvider<QList<RestaurantAccessRequest>> restaurantAccessRequestsStreamProvider(
    QStringLiteral("restaurantAccessRequestsStreamProvider"),
    [](state::Ref &ref) { return ref.watch(authRepositoryProvider)->watchAccessRequests(); });

const state::StreamProvider<QList<RestaurantInvite>> restaurantInvitesStreamProvider(
    QStringLiteral("restaurantInvitesStreamProvider"),
    [](state::Ref &ref) { return ref.watch(authRepositoryProvider)->watchRestaurantInvites(); });

const state::Provider<AuthorizationService> authorizationServiceProvider(
    QStringLiteral("authorizationServiceProvider"), state::Provider<AuthorizationService>::constant({}));

namespace {

using Rule = bool (AuthorizationService::*)(const std::optional<AppUserProfile> &) const;

// Makes the create function of one right from a member function of AuthorizationService. The
// rights below therefore differ only in the rule they name, and all treat a missing profile alike.
state::Provider<bool>::Create rightOfProfile(Rule rule)
{
    return [rule](state::Ref &ref) {
        const auto profile = ref.watch(currentUserProfileProvider);
        const AuthorizationService rules = ref.watch(authorizationServiceProvider);
        // Two kinds of absence meet here: a null pointer means the stream has no value to offer,
        // an empty optional means it reported no profile. Both reach the rule as nullopt, which
        // the rules used below answer with false.
        const std::optional<AppUserProfile> *loaded = profile.valueOrNull();
        return (rules.*rule)(loaded ? *loaded : std::nullopt);
    };
}

} // namespace

const state::Provider<bool> canAccessAppProvider(QStringLiteral("canAccessAppProvider"),
                                                 rightOfProfile(&AuthorizationService::hasValidProfile));
const state::Provider<bool> canManageUsersProvider(QStringLiteral("canManageUsersProvider"),
                                                   rightOfProfile(&AuthorizationService::canManageUsers));
// Catalog, printers, reservation settings and restaurant follow the rule for managing users, so a
// change to that rule changes all of them.
const state::Provider<bool> canManageCatalogProvider(QStringLiteral("canManageCatalogProvider"),
                                                     rightOfProfile(&AuthorizationService::canManageUsers));
const state::Provider<bool> canManagePrintersProvider(QStringLiteral("canManagePrintersProvider"),
                                                      rightOfProfile(&AuthorizationService::canManageUsers));
const state::Provider<bool> canManageReservationSettingsProvider(
    QStringLiteral("canManageReservationSettingsProvider"), rightOfProfile(&AuthorizationService::canManageUsers));
const state::Provider<bool> canManageRestaurantProvider(QStringLiteral("canManageRestaurantProvider"),
                                                        rightOfProfile(&AuthorizationService::canManageUsers));
// The one right below that managers do not get.
const state::Provider<bool> canManageDiscountSettingsProvider(
    QStringLiteral("canManageDiscountSettingsProvider"), rightOfProfile(&AuthorizationService::canManageDiscountSettings));

// The controller refreshes the user, request and invitation lists it changed.
const state::Provider<std::shared_ptr<UserManagementController>> userManagementControllerProvider(
    QStringLiteral("userManagementControllerProvider"),
    [](state::Ref &ref) { return std::make_shared<UserManagementController>(ref.container()); });

} // namespace auth
