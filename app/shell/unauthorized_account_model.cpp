/*
 * Builds the texts that explain a refused account, each read from the providers at the moment it
 * is asked for. Four watchers share one changed signal, so a move in the profile, the rights, the
 * sign-in state or the session makes the view read every line again. Missing values become fixed
 * words instead of empty text.
 */
#include "unauthorized_account_model.h"

#include "orvanel_app_model.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "platform/state/provider_watcher.h"

namespace shell {
namespace {

const QString unknown = QStringLiteral("Inconnu");

// A value still loading or failed counts as absent.
template <typename T>
std::optional<T> present(const state::AsyncValue<std::optional<T>> &value)
{
    // Two levels of absence, no loaded value and an empty optional inside a loaded one, are folded
    // into a single empty optional.
    if (const auto *inner = value.valueOrNull())
        return *inner;
    return std::nullopt;
}

QString orUnknown(const QString &text)
{
    return text.isEmpty() ? unknown : text;
}

} // namespace

UnauthorizedAccountModel::~UnauthorizedAccountModel() = default;

void UnauthorizedAccountModel::scopeAttached()
{
    auto &providers = *container();
    // Attaching again replaces the old watchers, so a change is not signalled twice.
    m_watchers.clear();
    m_watchers.push_back(std::make_unique<state::ProviderWatcher>(providers, auth::currentUserProfileProvider));
    m_watchers.push_back(std::make_unique<state::ProviderWatcher>(providers, auth::authorizationServiceProvider));
    m_watchers.push_back(std::make_unique<state::ProviderWatcher>(providers, auth::authStateChangesProvider));
    m_watchers.push_back(std::make_unique<state::ProviderWatcher>(providers, core::appSessionProvider));
    for (const auto &watcher : m_watchers)
        connect(watcher.get(), &state::ProviderWatcher::changed, this, &UnauthorizedAccountModel::changed);
    // Lines read before the scope was attached hold their fallback texts and must be read again.
    emit changed();
}

QString UnauthorizedAccountModel::reason() const
{
    auto *providers = container();
    if (!providers)
        return {};
    // A profile that is absent, loading or failed is passed on as an empty optional.
    return providers->read(auth::authorizationServiceProvider)
        .explainDeniedAccess(present(providers->read(auth::currentUserProfileProvider)));
}

QString UnauthorizedAccountModel::activeRestaurantLine() const
{
    QString restaurantId;
    if (auto *providers = container()) {
        const auto session = providers->read(core::appSessionProvider);
        if (const auto *value = session.valueOrNull())
            restaurantId = value->activeRestaurantId;
    }
    // Trimming serves the test only: "  " gives "Aucun", while " r1 " is shown with its spaces.
    return QStringLiteral("Restaurant actif attendu : ")
        + (restaurantId.trimmed().isEmpty() ? QStringLiteral("Aucun") : restaurantId);
}

QString UnauthorizedAccountModel::emailLine() const
{
    const auto user = container() ? present(container()->read(auth::authStateChangesProvider)) : std::nullopt;
    // A missing user, a missing address and an empty address all give "Inconnu".
    return QStringLiteral("Email connecte : ") + (user && user->email ? orUnknown(*user->email) : unknown);
}

QString UnauthorizedAccountModel::uidLine() const
{
    const auto user = container() ? present(container()->read(auth::authStateChangesProvider)) : std::nullopt;
    return QStringLiteral("UID connecte : ") + (user ? orUnknown(user->uid) : unknown);
}

QString UnauthorizedAccountModel::profileRestaurantLine() const
{
    const auto profile = container() ? present(container()->read(auth::currentUserProfileProvider)) : std::nullopt;
    return QStringLiteral("Restaurant profil : ") + (profile ? orUnknown(profile->restaurantId) : unknown);
}

QString UnauthorizedAccountModel::profileRoleLine() const
{
    const auto profile = container() ? present(container()->read(auth::currentUserProfileProvider)) : std::nullopt;
    return QStringLiteral("Role profil : ") + (profile ? orUnknown(profile->role) : unknown);
}

QString UnauthorizedAccountModel::activeAccountLine() const
{
    const auto profile = container() ? present(container()->read(auth::currentUserProfileProvider)) : std::nullopt;
    // "Non" needs a loaded profile marked inactive; with no profile the line reads "Oui".
    return QStringLiteral("Compte actif : ") + (profile && !profile->active ? QStringLiteral("Non") : QStringLiteral("Oui"));
}

void UnauthorizedAccountModel::signOut()
{
    if (auto *providers = container())
        signOutOfScope(*providers);
}

} // namespace shell
