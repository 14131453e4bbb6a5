#pragma once

#include "features/auth/data/auth_repository.h"
#include "features/settings/application/settings_action_result.h"
#include "platform/state/provider.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace state {
class ProviderContainer;
} // namespace state

namespace settings {

// The signed-in user's own account: staff profile, password reset mail, sign-out.
// Failures come back as results reading "Erreur : " and the error's text form.
class MyAccountController {
public:
    // Counted in characters as the user sees them: "é" typed as e + accent, or an emoji, is one.
    static constexpr int minimumDisplayNameLength = 2;

    explicit MyAccountController(state::ProviderContainer &container) : m_container(container) {}

    // Every text is stored trimmed; empty username, phone and job title are allowed.
    QCoro::Task<SettingsActionResult> saveProfile(auth::OwnProfileUpdate profile);
    QCoro::Task<SettingsActionResult> sendResetEmail(QString email);
    QCoro::Task<SettingsActionResult> signOut();

    static int perceivedLength(const QString &text);

private:
    using Step = std::function<QCoro::Task<void>()>;

    static QCoro::Task<SettingsActionResult> perform(Step step, QString successMessage);
    QCoro::Task<void> writeProfile(auth::OwnProfileUpdate profile);
    QCoro::Task<void> requestReset(QString email);
    QCoro::Task<void> endSession();
    void invalidateRestaurantScopedProviders();

    state::ProviderContainer &m_container;
};

// Lives as long as the application's container.
extern const state::Provider<std::shared_ptr<MyAccountController>> myAccountControllerProvider;

} // namespace settings
