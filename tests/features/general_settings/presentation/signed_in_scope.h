#pragma once

#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "platform/state/provider_container.h"

namespace generalsettingstest {

// A profile of restaurant r1 with this role; an empty role gives no profile.
inline std::optional<auth::AppUserProfile> profileWithRole(const QString &role)
{
    if (role.isEmpty())
        return std::nullopt;
    auth::AppUserProfile profile;
    profile.uid = QStringLiteral("u1");
    profile.role = role;
    profile.restaurantId = QStringLiteral("r1");
    return profile;
}

// The screens' scope signed in with a role.
struct SignedInScope {
    explicit SignedInScope(const QString &role)
    {
        container.overrideWithValue(auth::currentUserProfileProvider, profileWithRole(role));
    }
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
};

} // namespace generalsettingstest
