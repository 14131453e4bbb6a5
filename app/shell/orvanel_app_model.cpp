/*
 * Reduces the session, the account's rights and the version status to a single screen. Watchers on
 * these providers all lead to recompute, which asks decide for the screen and emits only when
 * something visible differs. The version watchers exist only while the session is ready and
 * permitted, so decide both picks the screen and switches them on or off.
 */
#include "orvanel_app_model.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/general_settings/application/app_update_providers.h"
#include "features/general_settings/application/app_version_providers.h"
#include "platform/plugins/uncaught_error.h"
#include "platform/state/provider_watcher.h"

namespace shell {
namespace {

// The repository is taken by value so that the coroutine keeps it alive until the sign-out ends.
QCoro::Task<void> signOutReportingFailure(std::shared_ptr<auth::AuthGateway> repository)
{
    try {
        co_await repository->signOut();
    } catch (...) {
        plugins::reportUncaughtError(state::describeError(std::current_exception()).text);
    }
}

} // namespace

OrvanelAppModel::OrvanelAppModel(QObject *parent) : ScopedViewModel(parent) {}

OrvanelAppModel::~OrvanelAppModel() = default;

bool OrvanelAppModel::isPermissionError(const QString &errorText)
{
    const QString lower = errorText.toLower();
    return lower.contains(QStringLiteral("permission-denied")) || lower.contains(QStringLiteral("permission denied"));
}

void OrvanelAppModel::scopeAttached()
{
    m_sessionWatcher = std::make_unique<state::ProviderWatcher>(*container(), core::appSessionProvider);
    m_authorizationWatcher = std::make_unique<state::ProviderWatcher>(*container(), auth::authorizationServiceProvider);
    connect(m_sessionWatcher.get(), &state::ProviderWatcher::changed, this, &OrvanelAppModel::recompute);
    connect(m_authorizationWatcher.get(), &state::ProviderWatcher::changed, this, &OrvanelAppModel::recompute);
    m_serverReach.follow(*container());
    // The first screen is worked out now, without waiting for a watcher to report a change.
    recompute();
}

void OrvanelAppModel::recompute()
{
    auto *providers = container();
    if (!providers)
        return;
    const auto session = providers->read(core::appSessionProvider);
    const Screen screen = decide(session);
    const QString errorText =
        screen == SessionError ? QStringLiteral("Erreur de connexion au serveur : ") + session.errorText() : QString();
    // The test uses the error's detail, not the French text shown on the screen.
    const bool offersSignOut = screen == SessionError && isPermissionError(session.errorDetail());
    // Without a value the last known session stays, so the identifiers do not blank out during an
    // error.
    if (const auto *value = session.valueOrNull(); value && !(*value == m_session)) {
        m_session = *value;
        emit sessionChanged();
    }
    // The three properties share one signal, so they are all stored before it is emitted.
    if (screen != m_screen || errorText != m_errorText || offersSignOut != m_offersSignOut) {
        m_screen = screen;
        m_errorText = errorText;
        m_offersSignOut = offersSignOut;
        emit screenChanged();
    }
}

OrvanelAppModel::Screen OrvanelAppModel::decide(const state::AsyncValue<core::AppSession> &session)
{
    const bool versionChecked = session.hasValue() && session.value().status == core::AppSessionStatus::ready
        && container()->read(auth::authorizationServiceProvider).canAccessSession(session.value());
    // Done before the early returns, so that every outcome short of a permitted session also drops
    // the version watchers.
    setVersionWatched(versionChecked);
    // Loading and error are ruled out first because value() below needs a session that has one.
    if (session.isLoading())
        return Loading;
    if (session.hasError())
        return SessionError;
    const auto &value = session.value();
    if (value.status == core::AppSessionStatus::signedOut)
        return Login;
    if (value.status == core::AppSessionStatus::noRestaurantSelected)
        return Onboarding;
    // Signed-out and restaurant-less sessions have already returned, so what stops here is a
    // status other than ready or a refusal by the authorization service.
    if (!versionChecked)
        return Unauthorized;
    // Read for its effect before the version status is consulted; the result is not used.
    container()->read(general_settings::appAutoUpdateBootstrapProvider);
    if (container()->read(general_settings::currentAppVersionStatusProvider).requiresUpdate())
        return UpdateRequired;
    return Application;
}

void OrvanelAppModel::setVersionWatched(bool watched)
{
    if (!watched) {
        m_versionWatcher.reset();
        m_autoUpdateWatcher.reset();
        return;
    }
    // recompute comes here on each change, so watchers already in place are kept rather than
    // rebuilt.
    if (m_versionWatcher)
        return;
    m_autoUpdateWatcher = std::make_unique<state::ProviderWatcher>(*container(), general_settings::appAutoUpdateBootstrapProvider);
    m_versionWatcher = std::make_unique<state::ProviderWatcher>(*container(), general_settings::currentAppVersionStatusProvider);
    // Only the version status triggers a recompute; the auto-update watcher has no handler.
    connect(m_versionWatcher.get(), &state::ProviderWatcher::changed, this, &OrvanelAppModel::recompute);
}

void OrvanelAppModel::signOut()
{
    if (auto *providers = container())
        signOutOfScope(*providers);
}

void signOutOfScope(state::ProviderContainer &container)
{
    // The task is not awaited: the caller returns at once, and a failure is caught inside the
    // coroutine.
    signOutReportingFailure(container.read(auth::authRepositoryProvider));
}

} // namespace shell
