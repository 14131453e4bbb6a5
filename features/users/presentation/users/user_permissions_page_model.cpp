/*
 * Presents one account and saves changes to its role and active flag through the user management
 * controller. setUser() fills the profile, the detail rows and the role choice from a map, and
 * setAdminUid() tells which account is acting. When the two ids match, both kinds of change are
 * blocked. Each action checks its conditions, then starts a coroutine that takes its services
 * before waiting and checks afterwards that the page still exists.
 */
#include "user_permissions_page_model.h"

#include "users_page_text.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/user_management_controller.h"

#include <QPointer>

namespace users {

UserPermissionsPageModel::UserPermissionsPageModel(QObject *parent) : view_model::ScopedViewModel(parent) {}

auth::AppUserProfile UserPermissionsPageModel::profileFromVariant(const QVariantMap &map)
{
    auth::AppUserProfile profile;
    profile.uid = map.value(QStringLiteral("uid")).toString();
    profile.email = map.value(QStringLiteral("email")).toString();
    profile.displayName = map.value(QStringLiteral("displayName")).toString();
    profile.username = map.value(QStringLiteral("username")).toString();
    profile.phone = map.value(QStringLiteral("phone")).toString();
    profile.jobTitle = map.value(QStringLiteral("jobTitle")).toString();
    profile.role = map.value(QStringLiteral("role")).toString();
    // A map without this key counts as active, while the other missing keys give empty strings.
    profile.active = map.value(QStringLiteral("active"), true).toBool();
    return profile;
}

void UserPermissionsPageModel::setUser(const QVariantMap &user)
{
    m_user = user;
    m_profile = profileFromVariant(user);
    // Kept apart from m_profile: the flag follows later saves, while the profile stays as it was
    // given.
    m_isActive = m_profile.active;
    const auto field = [](const char *id, const char *label, const QString &value) {
        return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("label"), QString::fromLatin1(label)},
                           {QStringLiteral("value"), valueOrUnset(value)}};
    };
    m_details.setRows(QVariantList{field("displayName", "Nom affiche", m_profile.displayName),
                                   field("email", "Email", m_profile.email),
                                   field("username", "Username", m_profile.username),
                                   field("phone", "Telephone", m_profile.phone)});
    // m_profile is already replaced here, so the role choice's isOwnAccount() callback compares
    // the new uid.
    m_role.reset(m_profile.role);
    emit userChanged();
    emit isActiveChanged();
    // m_saving has not changed, but canSaveRole also depends on isOwnAccount() and is announced by
    // this signal. setAdminUid() emits it for the same reason.
    emit savingChanged();
}

void UserPermissionsPageModel::setAdminUid(const QString &uid)
{
    if (uid == m_adminUid)
        return;
    m_adminUid = uid;
    emit userChanged();
    emit savingChanged();
}

QString UserPermissionsPageModel::activeLine() const
{
    return m_isActive ? QStringLiteral("L utilisateur peut acceder a l application.")
                      : QStringLiteral("L acces a l application est bloque.");
}

void UserPermissionsPageModel::setActive(bool active)
{
    // Administrators cannot change the active flag of their own account, so they cannot lock
    // themselves out here.
    if (container() && !isOwnAccount())
        setActiveTask(active);
}

QCoro::Task<void> UserPermissionsPageModel::setActiveTask(bool active)
{
    const QPointer<UserPermissionsPageModel> self(this);
    const auto controller = container()->read(auth::userManagementControllerProvider);
    const auto messenger = container()->read(kit::snackBarMessengerProvider);
    const auto result = co_await controller->updateUserActiveStatus(active, m_profile.uid);
    if (!self)
        co_return;
    // A failed save leaves the flag and its signal alone, so only the snack bar reports it.
    if (result.isSuccess && self->m_isActive != active) {
        self->m_isActive = active;
        emit self->isActiveChanged();
    }
    kit::showSettingsActionResultWithMessenger(*messenger, result);
}

void UserPermissionsPageModel::saveRole()
{
    // canSaveRole() is false during a save, so a second tap does not start another request.
    if (container() && canSaveRole())
        saveRoleTask();
}

QCoro::Task<void> UserPermissionsPageModel::saveRoleTask()
{
    const QPointer<UserPermissionsPageModel> self(this);
    const auto controller = container()->read(auth::userManagementControllerProvider);
    const auto messenger = container()->read(kit::snackBarMessengerProvider);
    // Set before the wait, so the button is already disabled when control returns to the event
    // loop.
    setSaving(true);
    const auto result = co_await controller->updateUserRole(m_role.selected(), m_profile.uid);
    if (!self)
        co_return;
    // Cleared for a success and for an error result alike, so the role can be saved again.
    self->setSaving(false);
    kit::showSettingsActionResultWithMessenger(*messenger, result);
}

void UserPermissionsPageModel::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

} // namespace users
