/*
 * Carries out the account actions of the signed-in user and turns their outcome into a result with
 * a French message. Saving and signing out are wrapped as a step that perform awaits, while the
 * reset mail has its own coroutine because its success text depends on the delivery status. An
 * exception thrown while a step or the mail request runs becomes an error result through failed.
 * After a profile write or a sign-out, the providers that cache the affected data are invalidated.
 */
#include "my_account_controller.h"

#include "features/auth/application/auth_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"

#include <QTextBoundaryFinder>

namespace users {

namespace {

// Wraps a result known at once in a task, since saveProfile is a plain function that returns a
// task and is not a coroutine itself.
QCoro::Task<core::SettingsActionResult> ready(core::SettingsActionResult result)
{
    co_return result;
}

} // namespace

const state::Provider<std::shared_ptr<MyAccountController>> myAccountControllerProvider(
    QStringLiteral("myAccountControllerProvider"),
    [](state::Ref &ref) { return std::make_shared<MyAccountController>(ref.container()); });

// The default binding does nothing, so signing out works even where no other function has been
// bound.
const state::Provider<SignOutInvalidations> signOutInvalidationsProvider(
    QStringLiteral("signOutInvalidationsProvider"),
    [](state::Ref &) -> SignOutInvalidations { return [](state::ProviderContainer &) {}; });

// Each call moves to the end of the next grapheme, and -1 means the text is used up. An "e"
// followed by a combining accent has one boundary, at 2, so it counts 1; "Al" has boundaries at 1
// and 2 and just reaches the minimum; an empty text counts 0.
int MyAccountController::perceivedLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QCoro::Task<core::SettingsActionResult> MyAccountController::saveProfile(auth::OwnProfileUpdate profile)
{
    // Trimmed before measuring, so " A " counts as 1 and is refused without reaching the
    // repository.
    const QString displayName = profile.displayName.trimmed();
    if (perceivedLength(displayName) < minimumDisplayNameLength)
        return ready(core::SettingsActionResult::error(QStringLiteral("Le nom affiché doit contenir au moins 2 caractères.")));
    auth::OwnProfileUpdate trimmed{.displayName = displayName,
                                   .jobTitle = profile.jobTitle.trimmed(),
                                   .phone = profile.phone.trimmed(),
                                   .username = profile.username.trimmed()};
    // The lambda holds its own copy and writeProfile takes its argument by value, so nothing
    // refers to this function's locals once the write suspends.
    Step step = [this, trimmed] { return writeProfile(trimmed); };
    return perform(std::move(step), QStringLiteral("Profil enregistré."));
}

QCoro::Task<core::SettingsActionResult> MyAccountController::sendResetEmail(QString email)
{
    std::exception_ptr failure;
    auth::MailDelivery delivery = auth::MailDelivery::Sent;
    try {
        const auto repository = m_container.read(auth::authRepositoryProvider);
        auto sending = repository->sendPasswordResetEmail(std::move(email));
        delivery = co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failed(failure);
    // A queued mail still counts as success, but the text tells the user that it will leave later.
    if (delivery == auth::MailDelivery::Queued)
        co_return core::SettingsActionResult::success(
            QStringLiteral("Mail de réinitialisation en attente : le serveur de mail ne répond pas, il sera envoyé "
                           "automatiquement dès son retour."));
    co_return core::SettingsActionResult::success(QStringLiteral("Mail de réinitialisation envoyé."));
}

QCoro::Task<core::SettingsActionResult> MyAccountController::signOut()
{
    Step step = [this] { return endSession(); };
    return perform(std::move(step), QStringLiteral("Déconnexion effectuée."));
}

// The step is taken by value so that it and its captures live in the coroutine frame until the
// awaited work ends.
QCoro::Task<core::SettingsActionResult> MyAccountController::perform(Step step, QString successMessage)
{
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failed(failure);
    co_return core::SettingsActionResult::success(successMessage);
}

core::SettingsActionResult MyAccountController::failed(const std::exception_ptr &failure)
{
    return core::SettingsActionResult::error(QStringLiteral("Erreur : ") + state::describeError(failure).text);
}

QCoro::Task<void> MyAccountController::writeProfile(auth::OwnProfileUpdate profile)
{
    const auto repository = m_container.read(auth::authRepositoryProvider);
    co_await repository->saveCurrentUserProfile(std::move(profile));
    // Reached only when the write succeeded; both the user's own profile and the staff list hold
    // the changed fields and must be read again.
    m_container.invalidate(auth::currentUserProfileProvider);
    m_container.invalidate(auth::staffUsersStreamProvider);
}

// Invalidates on both sides of the sign-out: the second pass drops whatever was loaded again while
// the call was pending. If signOut throws, the exception goes to perform and the second pass does
// not run.
QCoro::Task<void> MyAccountController::endSession()
{
    invalidateRestaurantScopedProviders();
    const auto repository = m_container.read(auth::authRepositoryProvider);
    co_await repository->signOut();
    invalidateRestaurantScopedProviders();
}

void MyAccountController::invalidateRestaurantScopedProviders()
{
    m_container.invalidate(catalog::catalogCategoriesStreamProvider);
    m_container.invalidate(catalog::catalogRulesStreamProvider);
    m_container.invalidate(auth::currentUserProfileProvider);
    // The bound function is given the container and does its own invalidating for areas this file
    // does not include.
    const SignOutInvalidations above = m_container.read(signOutInvalidationsProvider);
    above(m_container);
    m_container.invalidate(restaurant::restaurantProfileStreamProvider);
    m_container.invalidate(auth::staffUsersStreamProvider);
}

} // namespace users
