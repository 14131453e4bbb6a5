/*
 * Follows the signed-in profile, the staff accounts, the access requests and the invitations, and
 * turns them into the state of the users page. scopeAttached() subscribes through follow(), whose
 * callbacks write into m_feeds and emit changed(), upon which the lists refresh and bodyState() is
 * read again. Actions on requests and invitations take the controller from the container and hand
 * its task to showResult(). A review is a child model, replaced by chooseRole() and let go by
 * reviewClosed().
 */
#include "connected_users_page_model.h"

#include "users_page_text.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/navigation/page_link.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/user_management_controller.h"

#include <QUrl>

namespace users {

namespace {

// Lets go of a dialog's model once its dialog has closed; false when none was open.
template <typename Model>
bool release(QPointer<Model> &model)
{
    if (!model)
        return false;
    model->dismiss();
    // Deletion is deferred because this can run inside the model's own finished() signal, while
    // its report() is still on the stack.
    model->deleteLater();
    model = nullptr;
    return true;
}

QDateTime nowOf(state::ProviderContainer *providers)
{
    return providers ? providers->read(core::clockProvider)->now() : QDateTime::currentDateTime();
}

} // namespace

// The clock and the container are passed as functions because the page may get its scope only
// after construction.
ConnectedUsersPageModel::ConnectedUsersPageModel(QObject *parent)
    : view_model::ScopedViewModel(parent),
      m_invitations(m_feeds, [this] { return nowOf(container()); }, this),
      m_roster(m_feeds, this),
      m_inviteQr(m_feeds, [this] { return container(); }, this)
{
    // The lists show what the page follows now.
    connect(this, &ConnectedUsersPageModel::changed, this, [this] {
        // Qt calls slots in the order of connection, so this one, connected in the constructor,
        // refreshes the lists before handlers connected later run.
        m_invitations.refresh();
        m_roster.refresh();
    });
}

// The callback holds `followed` by reference, so it must be a member that outlives
// m_subscriptions. With keepValueOnError a failure leaves the last value in place.
template <typename P, typename T>
void ConnectedUsersPageModel::follow(const P &provider, Followed<T> &followed, bool keepValueOnError)
{
    // Emptied first, so a value from an earlier scope is not shown under the new one.
    followed = {};
    m_subscriptions.push_back(container()->listen(
        provider,
        [this, &followed, keepValueOnError](const state::AsyncValue<T> &next) {
            followed.take(next, keepValueOnError);
            emit changed();
        },
        true));
}

void ConnectedUsersPageModel::scopeAttached()
{
    // The old subscriptions go before follow() resets the values that their callbacks write to.
    m_subscriptions.clear();
    // The page shows a failure of its own account or of the account list; the two
    // optional sections simply keep what they had.
    follow(auth::currentUserProfileProvider, m_feeds.profile, false);
    follow(auth::staffUsersStreamProvider, m_feeds.staff, false);
    follow(auth::restaurantAccessRequestsStreamProvider, m_feeds.requests, true);
    follow(auth::restaurantInvitesStreamProvider, m_feeds.invites, true);
    emit changed();
}

// The order of the tests decides the result. With a loaded profile that is not an admin and a
// failed staff list, the page says Denied, not Error. A value that is held wins over a failure
// flag, since `failed` is read only when there is no value.
ConnectedUsersPageModel::Body ConnectedUsersPageModel::bodyState() const
{
    if (!container())
        return Body::Loading;
    if (!m_feeds.profile.value)
        return m_feeds.profile.failed ? Body::Error : Body::Loading;
    if (!m_feeds.isAdmin())
        return Body::Denied;
    if (!m_feeds.staff.value)
        return m_feeds.staff.failed ? Body::Error : Body::Loading;
    return Body::Ready;
}

QString ConnectedUsersPageModel::errorText() const
{
    if (bodyState() != Body::Error)
        return {};
    // Tests the profile first, as bodyState() does, so the message names the load that stopped the
    // page.
    if (!m_feeds.profile.value)
        return QStringLiteral("Erreur de chargement du compte administrateur : ") + m_feeds.profile.error;
    return QStringLiteral("Erreur de chargement des utilisateurs : ") + m_feeds.staff.error;
}

QString ConnectedUsersPageModel::bodyMessage() const
{
    if (bodyState() == Body::Denied)
        return QStringLiteral("Cette page est reservee aux admins.");
    return errorText();
}

QCoro::Task<void> ConnectedUsersPageModel::showResult(QCoro::Task<core::SettingsActionResult> action)
{
    const QPointer<ConnectedUsersPageModel> self(this);
    // Read before the wait, because container() must not be called once the page may be gone.
    const auto messenger = container()->read(kit::snackBarMessengerProvider);
    core::SettingsActionResult result;
    try {
        // Awaiting rethrows what the action threw. Turned into an error result, it reaches the
        // same snack bar; otherwise it would be lost in a task that nobody awaits.
        result = co_await action;
    } catch (...) {
        result = core::SettingsActionResult::error(QStringLiteral("Erreur : ") +
                                                       state::describeError(std::current_exception()).text);
    }
    if (self)
        kit::showSettingsActionResultWithMessenger(*messenger, result);
}

void ConnectedUsersPageModel::rejectRequest(const QString &userId)
{
    if (!container())
        return;
    const auto controller = container()->read(auth::userManagementControllerProvider);
    // The list is not edited here; it changes when the followed requests deliver a new value.
    showResult(controller->rejectAccessRequest(userId));
}

void ConnectedUsersPageModel::cancelInvite(const QString &inviteCode)
{
    if (!container())
        return;
    const auto controller = container()->read(auth::userManagementControllerProvider);
    showResult(controller->deactivateUserInvite(inviteCode));
}

void ConnectedUsersPageModel::chooseRole(const QString &userId)
{
    if (!container())
        return;
    // Searches the requests pending now, so an id that has since been handled opens nothing.
    for (const auto &request : m_feeds.pendingRequests()) {
        if (request.userId != userId)
            continue;
        // Dismisses an earlier review first, so its late result is not reported and a single
        // review is held at a time.
        reviewClosed();
        m_review = new users::AccessRequestReviewModel(*container(), request, this);
        connect(m_review, &users::AccessRequestReviewModel::finished, this, &ConnectedUsersPageModel::reviewClosed);
        emit reviewChanged();
        return;
    }
}

void ConnectedUsersPageModel::reviewClosed()
{
    if (release(m_review))
        emit reviewChanged();
}

// The keys must match those read by UserPermissionsPageModel::profileFromVariant(), where a
// missing text becomes empty and a missing "active" becomes true.
QVariantMap ConnectedUsersPageModel::profileToVariant(const auth::AppUserProfile &profile)
{
    return {{QStringLiteral("uid"), profile.uid},           {QStringLiteral("email"), profile.email},
            {QStringLiteral("displayName"), profile.displayName}, {QStringLiteral("username"), profile.username},
            {QStringLiteral("phone"), profile.phone},       {QStringLiteral("jobTitle"), profile.jobTitle},
            {QStringLiteral("role"), profile.role},         {QStringLiteral("active"), profile.active}};
}

void ConnectedUsersPageModel::openUser(const QString &uid)
{
    // The profile is tested twice, for having loaded and for holding an account, because its uid
    // is read below.
    if (!m_feeds.staff.value || !m_feeds.profile.value || !*m_feeds.profile.value)
        return;
    for (const auto &user : *m_feeds.staff.value) {
        if (user.uid != uid)
            continue;
        kit::pushSettingsPage(navigation::pageLink("Users", "UserPermissionsPage"), {{QStringLiteral("scope"), QVariant::fromValue(scope())},
                                                        {QStringLiteral("user"), profileToVariant(user)},
                                                        {QStringLiteral("adminUid"), (*m_feeds.profile.value)->uid}});
        return;
    }
}

} // namespace users
