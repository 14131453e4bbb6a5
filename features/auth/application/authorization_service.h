#pragma once

#include "core/session/app_session.h"
#include "features/auth/domain/app_user_profile.h"

#include <QString>

#include <optional>

namespace auth {

// Access rules over the current profile and session; stateless.
class AuthorizationService {
public:
    // Bodies of the access-denied view of pages the current role may not use.
    static inline const QString reservedToManagersText =
        QStringLiteral("Cette page est reservee aux administrateurs et managers.");
    static inline const QString reservedToAdminsText = QStringLiteral("Cette page est reservee aux admins.");

    bool hasValidProfile(const std::optional<AppUserProfile> &profile) const;
    bool canManageUsers(const std::optional<AppUserProfile> &profile) const;
    bool canManageDiscountSettings(const std::optional<AppUserProfile> &profile) const;
    bool canAccessSession(const core::AppSession &session) const;
    QString explainDeniedAccess(const std::optional<AppUserProfile> &profile) const;

    friend bool operator==(const AuthorizationService &, const AuthorizationService &) = default;

private:
    static bool canManageByRole(const QString &role);
};

} // namespace auth
