#pragma once

#include "authorization_service.h"

#include "features/auth/application/auth_gateway.h"
#include "platform/state/provider.h"

#include <memory>
#include <optional>

namespace auth {

// Rebuilt whenever the active restaurant id changes, and every provider below with it.
extern const state::Provider<std::shared_ptr<AuthGateway>> authRepositoryProvider;
extern const state::StreamProvider<std::optional<AuthUser>> authStateChangesProvider;
extern const state::StreamProvider<std::optional<AppUserProfile>> currentUserProfileProvider;
extern const state::StreamProvider<QList<AppUserProfile>> staffUsersStreamProvider;
extern const state::StreamProvider<QList<RestaurantAccessRequest>> restaurantAccessRequestsStreamProvider;
extern const state::StreamProvider<QList<RestaurantInvite>> restaurantInvitesStreamProvider;

extern const state::Provider<AuthorizationService> authorizationServiceProvider;
// Rights of the current profile; false while it loads, has failed or is absent.
extern const state::Provider<bool> canAccessAppProvider;
extern const state::Provider<bool> canManageUsersProvider;
extern const state::Provider<bool> canManageCatalogProvider;
extern const state::Provider<bool> canManagePrintersProvider;
extern const state::Provider<bool> canManageReservationSettingsProvider;
extern const state::Provider<bool> canManageRestaurantProvider;
extern const state::Provider<bool> canManageDiscountSettingsProvider;

class UserManagementController;
extern const state::Provider<std::shared_ptr<UserManagementController>> userManagementControllerProvider;

} // namespace auth
