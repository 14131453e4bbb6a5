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

QVariantList userRows(const QList<auth::AppUserProfile> &users)
{
    QVariantList rows;
    for (const auto &user : users) {
        rows.append(QVariantMap{{QStringLiteral("uid"), user.uid},
                                {QStringLiteral("initial"), userInitial(user)},
                                {QStringLiteral("title"), userTitle(user)},
                                {QStringLiteral("subtitle"), userSubtitle(user)},
                                {QStringLiteral("active"), user.active}});
    }
    return rows;
}

// Lets go of a dialog's model once its dialog has closed; false when none was open.
template <typename Model>
bool release(QPointer<Model> &model)
{
    if (!model)
        return false;
    model->dismiss();
    model->deleteLater();
    model = nullptr;
    return true;
}

// The header of a section, empty when the section is not shown.
QString headerIfAny(const QString &title, qsizetype count)
{
    return count > 0 ? sectionHeader(title, count) : QString();
}

} // namespace

ConnectedUsersPageModel::ConnectedUsersPageModel(QObject *parent) : view_model::ScopedViewModel(parent) {}

template <typename T>
void ConnectedUsersPageModel::take(Followed<T> &followed, const state::AsyncValue<T> &next, bool keepValueOnError)
{
    if (const auto *value = next.valueOrNull()) {
        followed.value = *value;
        followed.failed = false;
        followed.error.clear();
    } else if (next.hasError()) {
        followed.failed = true;
        followed.error = next.errorText();
        if (!keepValueOnError)
            followed.value.reset();
    }
}

template <typename P, typename T>
void ConnectedUsersPageModel::follow(const P &provider, Followed<T> &followed, bool keepValueOnError)
{
    followed = {};
    m_subscriptions.push_back(container()->listen(
        provider,
        [this, &followed, keepValueOnError](const state::AsyncValue<T> &next) {
            take(followed, next, keepValueOnError);
            emit changed();
        },
        true));
}

void ConnectedUsersPageModel::scopeAttached()
{
    m_subscriptions.clear();
    // The page shows a failure of its own account or of the account list; the two
    // optional sections simply keep what they had.
    follow(auth::currentUserProfileProvider, m_profile, false);
    follow(auth::staffUsersStreamProvider, m_staff, false);
    follow(auth::restaurantAccessRequestsStreamProvider, m_requests, true);
    follow(auth::restaurantInvitesStreamProvider, m_invites, true);
    emit changed();
}

bool ConnectedUsersPageModel::isAdmin() const
{
    return m_profile.value && *m_profile.value && (*m_profile.value)->role == QLatin1String("admin");
}

QDateTime ConnectedUsersPageModel::now() const
{
    return container() ? container()->read(core::clockProvider)->now() : QDateTime::currentDateTime();
}

QString ConnectedUsersPageModel::bodyState() const
{
    if (!container())
        return QStringLiteral("loading");
    if (!m_profile.value)
        return m_profile.failed ? QStringLiteral("error") : QStringLiteral("loading");
    if (!isAdmin())
        return QStringLiteral("denied");
    if (!m_staff.value)
        return m_staff.failed ? QStringLiteral("error") : QStringLiteral("loading");
    return QStringLiteral("ready");
}

QString ConnectedUsersPageModel::errorText() const
{
    const QString state = bodyState();
    if (state != QLatin1String("error"))
        return {};
    if (!m_profile.value)
        return QStringLiteral("Erreur de chargement du compte administrateur : ") + m_profile.error;
    return QStringLiteral("Erreur de chargement des utilisateurs : ") + m_staff.error;
}

QString ConnectedUsersPageModel::bodyMessage() const
{
    if (bodyState() == QLatin1String("denied"))
        return QStringLiteral("Cette page est reservee aux admins.");
    return errorText();
}

QList<auth::RestaurantAccessRequest> ConnectedUsersPageModel::visibleRequests() const
{
    QList<auth::RestaurantAccessRequest> pending;
    if (m_requests.value) {
        for (const auto &request : *m_requests.value) {
            if (request.isPending())
                pending.append(request);
        }
    }
    return pending;
}

QList<auth::RestaurantInvite> ConnectedUsersPageModel::visibleInvites() const
{
    QList<auth::RestaurantInvite> active;
    if (m_invites.value) {
        const QDateTime current = now();
        for (const auto &invite : *m_invites.value) {
            if (invite.isActive(current))
                active.append(invite);
        }
    }
    return active;
}

QList<auth::AppUserProfile> ConnectedUsersPageModel::usersWithActive(bool active) const
{
    QList<auth::AppUserProfile> users;
    if (m_staff.value) {
        for (const auto &user : *m_staff.value) {
            if (user.active == active)
                users.append(user);
        }
    }
    return sortUsers(users);
}

QVariantList ConnectedUsersPageModel::pendingRequests() const
{
    QVariantList rows;
    for (const auto &request : visibleRequests()) {
        rows.append(QVariantMap{{QStringLiteral("userId"), request.userId},
                                {QStringLiteral("title"), accessRequestTitle(request)},
                                {QStringLiteral("subtitle"), accessRequestSubtitle(request)}});
    }
    return rows;
}

QString ConnectedUsersPageModel::requestsHeader() const
{
    return headerIfAny(QStringLiteral("Demandes a valider"), visibleRequests().size());
}

QVariantList ConnectedUsersPageModel::activeInvites() const
{
    QVariantList rows;
    for (const auto &invite : visibleInvites()) {
        rows.append(QVariantMap{{QStringLiteral("inviteCode"), invite.inviteCode},
                                {QStringLiteral("title"), inviteTitle(invite)},
                                {QStringLiteral("subtitle"), inviteSubtitle(invite)}});
    }
    return rows;
}

QString ConnectedUsersPageModel::invitesHeader() const
{
    return headerIfAny(QStringLiteral("QR actifs"), visibleInvites().size());
}

QString ConnectedUsersPageModel::summaryLine() const
{
    const qsizetype active = usersWithActive(true).size();
    const qsizetype inactive = usersWithActive(false).size();
    return usersSummaryLine(active + inactive, active, inactive);
}

bool ConnectedUsersPageModel::noUsers() const
{
    return !m_staff.value || m_staff.value->isEmpty();
}

QVariantList ConnectedUsersPageModel::activeUsers() const
{
    return userRows(usersWithActive(true));
}

QString ConnectedUsersPageModel::activeUsersHeader() const
{
    return headerIfAny(QStringLiteral("Comptes actifs"), usersWithActive(true).size());
}

QVariantList ConnectedUsersPageModel::inactiveUsers() const
{
    return userRows(usersWithActive(false));
}

QString ConnectedUsersPageModel::inactiveUsersHeader() const
{
    return headerIfAny(QStringLiteral("Comptes inactifs"), usersWithActive(false).size());
}

void ConnectedUsersPageModel::generateQr()
{
    if (container())
        generateQrTask();
}

QCoro::Task<void> ConnectedUsersPageModel::generateQrTask()
{
    const QPointer<ConnectedUsersPageModel> self(this);
    const auto controller = container()->read(auth::userManagementControllerProvider);
    const auto messenger = container()->read(kit::snackBarMessengerProvider);
    std::optional<auth::RestaurantInvite> invite;
    QString failure;
    try {
        invite = co_await controller->createPhysicalJoinInvite();
    } catch (...) {
        failure = state::describeError(std::current_exception()).text;
    }
    if (!self)
        co_return;
    if (invite)
        self->openQrDialog(*invite);
    else
        messenger->show(QStringLiteral("QR impossible: ") + failure);
}

QCoro::Task<void> ConnectedUsersPageModel::showResult(QCoro::Task<core::SettingsActionResult> action)
{
    const QPointer<ConnectedUsersPageModel> self(this);
    const auto messenger = container()->read(kit::snackBarMessengerProvider);
    core::SettingsActionResult result;
    try {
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
    for (const auto &request : visibleRequests()) {
        if (request.userId != userId)
            continue;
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

void ConnectedUsersPageModel::showInviteQr(const QString &inviteCode)
{
    for (const auto &invite : visibleInvites()) {
        if (invite.inviteCode == inviteCode) {
            openQrDialog(invite);
            return;
        }
    }
}

void ConnectedUsersPageModel::openQrDialog(const auth::RestaurantInvite &invite)
{
    if (!container())
        return;
    qrDialogClosed();
    m_qrDialog = new InviteQrDialogModel(*container(), invite, this);
    emit qrDialogChanged();
}

void ConnectedUsersPageModel::qrDialogClosed()
{
    if (release(m_qrDialog))
        emit qrDialogChanged();
}

QVariantMap ConnectedUsersPageModel::profileToVariant(const auth::AppUserProfile &profile)
{
    return {{QStringLiteral("uid"), profile.uid},           {QStringLiteral("email"), profile.email},
            {QStringLiteral("displayName"), profile.displayName}, {QStringLiteral("username"), profile.username},
            {QStringLiteral("phone"), profile.phone},       {QStringLiteral("jobTitle"), profile.jobTitle},
            {QStringLiteral("role"), profile.role},         {QStringLiteral("active"), profile.active}};
}

void ConnectedUsersPageModel::openUser(const QString &uid)
{
    if (!m_staff.value || !m_profile.value || !*m_profile.value)
        return;
    for (const auto &user : *m_staff.value) {
        if (user.uid != uid)
            continue;
        kit::pushSettingsPage(navigation::pageLink("Users", "UserPermissionsPage"), {{QStringLiteral("scope"), QVariant::fromValue(scope())},
                                                        {QStringLiteral("user"), profileToVariant(user)},
                                                        {QStringLiteral("adminUid"), (*m_profile.value)->uid}});
        return;
    }
}

} // namespace users
