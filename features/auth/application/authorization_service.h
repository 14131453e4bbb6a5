#pragma once

#include "core/session/app_session.h"
#include "features/auth/domain/app_user_profile.h"

#include <QString>

#include <optional>

namespace auth {

// Access rules over the current profile and session; stateless.
class AuthorizationService {
public:
    bool hasValidProfile(const std::optional<AppUserProfile> &profile) const;
    bool canManageUsers(const std::optional<AppUserProfile> &profile) const;
    bool canManageDiscountSettings(const std::optional<AppUserProfile> &profile) const;
    bool canAccessSession(const core::AppSession &session) const;
    QString explainDeniedAccess(const std::optional<AppUserProfile> &profile) const;

private:
    static bool canManageByRole(const QString &role);
};

} // namespace auth
