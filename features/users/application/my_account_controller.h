#pragma once

#include "core/actions/settings_action_result.h"
#include "features/auth/domain/own_profile_update.h"
#include "platform/state/provider.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>

#include <functional>
#include <memory>

namespace state {
class ProviderContainer;
} // namespace state

namespace users {

// The signed-in user's own account: staff profile, password reset mail, sign-out.
// Failures come back as results reading "Erreur : " and the error's text form.
class MyAccountController {
public:
    // Counted in characters as the user sees them: "é" typed as e + accent, or an emoji, is one.
    static constexpr int minimumDisplayNameLength = 2;

    explicit MyAccountController(state::ProviderContainer &container) : m_container(container) {}

    // Every text is stored trimmed; empty username, phone and job title are allowed.
    QCoro::Task<core::SettingsActionResult> saveProfile(auth::OwnProfileUpdate profile);
    QCoro::Task<core::SettingsActionResult> sendResetEmail(QString email);
    QCoro::Task<core::SettingsActionResult> signOut();

    static int perceivedLength(const QString &text);

private:
    using Step = std::function<QCoro::Task<void>()>;

    static QCoro::Task<core::SettingsActionResult> perform(Step step, QString successMessage);
    static core::SettingsActionResult failed(const std::exception_ptr &failure);
    QCoro::Task<void> writeProfile(auth::OwnProfileUpdate profile);
    QCoro::Task<void> endSession();
    void invalidateRestaurantScopedProviders();

    state::ProviderContainer &m_container;
};

// Lives as long as the application's container.
extern const state::Provider<std::shared_ptr<MyAccountController>> myAccountControllerProvider;

// Drops, at sign-out, what the areas above this one keep of the restaurant (reservations and
// their settings, the cash register, the manual notes, printing); the application binds it.
using SignOutInvalidations = std::function<void(state::ProviderContainer &)>;
extern const state::Provider<SignOutInvalidations> signOutInvalidationsProvider;

} // namespace users
