/*
 * Decides rights from a profile or a session without keeping anything. The profile rules build on
 * hasValidProfile, which asks for an active account tied to a restaurant, and then compare the
 * role; a session is judged by its own fields.
 */
#include "authorization_service.h"

namespace auth {

bool AuthorizationService::hasValidProfile(const std::optional<AppUserProfile> &profile) const
{
    return profile && profile->active && !profile->restaurantId.trimmed().isEmpty();
}

bool AuthorizationService::canManageUsers(const std::optional<AppUserProfile> &profile) const
{
    // The validity check must come first: it is false for an empty profile, so the role is not
    // read from nothing.
    return hasValidProfile(profile) && canManageByRole(profile->role);
}

bool AuthorizationService::canManageDiscountSettings(const std::optional<AppUserProfile> &profile) const
{
    // Case and outer spaces do not count, so " Admin " passes, while "manager" does not.
    return hasValidProfile(profile) && profile->role.trimmed().toLower() == QLatin1String("admin");
}

bool AuthorizationService::canAccessSession(const core::AppSession &session) const
{
    // Accounts here sign in with e-mail and password; Google accounts stay admitted.
    const bool knownProvider = session.providerIds.contains(QStringLiteral("password")) || session.isGoogleAccount();
    return session.status == core::AppSessionStatus::ready && knownProvider && session.isActive
        && !session.activeRestaurantId.trimmed().isEmpty();
}

QString AuthorizationService::explainDeniedAccess(const std::optional<AppUserProfile> &profile) const
{
    // The first reason that applies wins: no profile, then a disabled account, then a missing
    // role, and a missing restaurant last.
    if (!profile)
        return QStringLiteral("Aucun profil utilisateur n a ete trouve pour cette session.");
    if (!profile->active)
        return QStringLiteral("Ce compte a ete desactive. Contactez un administrateur.");
    if (!profile->restaurantId.trimmed().isEmpty())
        return QStringLiteral("Le compte connecte n a pas les autorisations necessaires.");
    return QStringLiteral("Le compte est connecte mais n est rattache a aucun restaurant.");
}

bool AuthorizationService::canManageByRole(const QString &role)
{
    const QString value = role.trimmed().toLower();
    return value == QLatin1String("admin") || value == QLatin1String("manager");
}

} // namespace auth
