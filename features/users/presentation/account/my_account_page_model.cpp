/*
 * Drives the account page from the current user's profile provider. Each notification runs
 * refresh, which picks one of four body states and copies the profile into the editable fields
 * when the account first shows. The user actions obtain the shared controller, start its task and
 * hand both to run, which waits for the result, ends the saving state and shows the message where
 * the action calls for it.
 */
#include "my_account_page_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/users/application/my_account_controller.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace users {

MyAccountPageModel::~MyAccountPageModel() = default;

QString MyAccountPageModel::bodyMessage() const
{
    switch (m_body) {
    case Body::error:
        return QStringLiteral("Erreur de chargement du compte : ") + m_errorText;
    case Body::noProfile:
        return QStringLiteral("Aucun utilisateur connecté.");
    case Body::loading:
    case Body::profile:
        break;
    }
    return {};
}

// Reads the provider once directly, so a profile that is already loaded shows without waiting for
// a change.
void MyAccountPageModel::scopeAttached()
{
    m_profileSubscription =
        container()->listen(auth::currentUserProfileProvider, [this](const auto &) { refresh(); });
    refresh();
}

void MyAccountPageModel::refresh()
{
    const auto value = container()->read(auth::currentUserProfileProvider);
    // While a refresh reloads, the page keeps what it showed, so the fields being typed stay.
    if (value.isLoading() && m_body != Body::loading)
        return;
    // Has to be read before m_body is overwritten below. Going from profile to profile keeps the
    // typed fields, while coming back from an error or from no profile fills them again.
    const bool wasShowingProfile = m_body == Body::profile;
    m_profile.reset();
    m_errorText.clear();
    if (value.isLoading()) {
        m_body = Body::loading;
    } else if (value.hasError()) {
        m_body = Body::error;
        m_errorText = value.errorText();
    } else if (!value.value()) {
        m_body = Body::noProfile;
    } else {
        m_body = Body::profile;
        m_profile = value.value();
        // Filled when the account first shows; later changes of the stored profile leave them.
        if (!wasShowingProfile)
            fillFields(*m_profile);
    }
    emit bodyChanged();
    // The identity part reads m_profile by reference and cannot notice a change itself, so the
    // page emits its signal.
    emit m_identity.changed();
}

void MyAccountPageModel::fillFields(const auth::AppUserProfile &profile)
{
    m_displayName = profile.displayName;
    m_username = profile.username;
    m_phone = profile.phone;
    m_jobTitle = profile.jobTitle;
    emit fieldsChanged();
}

void MyAccountPageModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

std::shared_ptr<MyAccountController> MyAccountPageModel::controller() const
{
    return container() ? container()->read(myAccountControllerProvider) : nullptr;
}

void MyAccountPageModel::save()
{
    auto accountController = controller();
    // Without a shown profile the fields have not been filled from an account, so there is nothing
    // to save.
    if (m_saving || !m_profile || !accountController)
        return;
    setSaving(true);
    auth::OwnProfileUpdate profile{
        .displayName = m_displayName, .jobTitle = m_jobTitle, .phone = m_phone, .username = m_username};
    // The action is created before the controller pointer is moved into run, which then keeps the
    // controller alive while the action works on it.
    auto action = accountController->saveProfile(std::move(profile));
    run(std::move(accountController), std::move(action), Outcome::save);
}

void MyAccountPageModel::sendResetEmail()
{
    auto accountController = controller();
    if (!m_profile || !accountController)
        return;
    auto action = accountController->sendResetEmail(m_profile->email);
    run(std::move(accountController), std::move(action), Outcome::shown);
}

void MyAccountPageModel::signOut()
{
    auto accountController = controller();
    if (!accountController)
        return;
    auto action = accountController->signOut();
    run(std::move(accountController), std::move(action), Outcome::failuresShown);
}

// Without a messenger for the scope the result is dropped silently.
void MyAccountPageModel::show(const core::SettingsActionResult &result)
{
    if (auto *messenger = kit::messengerOf(scope()))
        kit::showSettingsActionResult(QPointer<QObject>(this), *messenger, result);
}

// Runs detached, as its callers drop the task. The page may be destroyed during the wait, so
// members are reached only through self after it has been checked.
QCoro::Task<void> MyAccountPageModel::run(std::shared_ptr<MyAccountController> keepAlive,
                                          QCoro::Task<core::SettingsActionResult> action, Outcome outcome)
{
    QPointer<MyAccountPageModel> self(this);
    const core::SettingsActionResult result = co_await action;
    keepAlive.reset();
    if (!self)
        co_return;
    if (outcome == Outcome::save)
        self->setSaving(false);
    // A successful sign-out shows nothing and a failed one shows its error; the other two outcomes
    // show either result.
    if (outcome != Outcome::failuresShown || !result.isSuccess)
        self->show(result);
}

} // namespace users
