/*
 * Turns the page's current profile into the display texts of the identity tiles, reading it
 * through a reference at each call, so the page has to emit changed when the profile changes.
 */
#include "my_account_identity.h"

namespace users {

MyAccountIdentity::MyAccountIdentity(const std::optional<auth::AppUserProfile> &profile, QObject *parent)
    : QObject(parent), m_profile(profile)
{
}

// "google" and "google.com" give the same label, while "Google" matches no case and comes back
// unchanged, like other unknown values.
QString MyAccountIdentity::providerLabel(const QString &stored)
{
    if (stored == QLatin1String("password"))
        return QStringLiteral("Email / mot de passe");
    if (stored == QLatin1String("google") || stored == QLatin1String("google.com"))
        return QStringLiteral("Google");
    if (stored == QLatin1String("facebook") || stored == QLatin1String("facebook.com"))
        return QStringLiteral("Facebook");
    if (stored.isEmpty())
        return QStringLiteral("Inconnu");
    return stored;
}

QString MyAccountIdentity::emailText() const
{
    // No profile gives an empty text; only a profile without an address gives the placeholder.
    if (!m_profile)
        return {};
    return m_profile->email.isEmpty() ? QStringLiteral("Non renseigné") : m_profile->email;
}

QString MyAccountIdentity::roleText() const
{
    return m_profile ? m_profile->role : QString();
}

QString MyAccountIdentity::providerText() const
{
    return m_profile ? providerLabel(m_profile->provider) : QString();
}

} // namespace users
