#pragma once

#include "core/actions/settings_action_result.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "features/auth/domain/app_user_profile.h"
#include "features/users/presentation/users/user_role_choice.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace users {

// "Permissions utilisateur": one account's details, its role (a part) and its active flag.
class UserPermissionsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The account as listed when its card was tapped (keys of ConnectedUsersPageModel::profileToVariant).
    Q_PROPERTY(QVariantMap user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString adminUid READ adminUid WRITE setAdminUid NOTIFY userChanged)
    Q_PROPERTY(bool isOwnAccount READ isOwnAccount NOTIFY userChanged)
    // {id, label, value}: the display name, email, username and phone, "Non renseigne" when unset.
    Q_PROPERTY(kit::MapRowsModel *details READ details CONSTANT)
    Q_PROPERTY(users::UserRoleChoice *role READ role CONSTANT)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QString activeLine READ activeLine NOTIFY isActiveChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool canSaveRole READ canSaveRole NOTIFY savingChanged)

public:
    explicit UserPermissionsPageModel(QObject *parent = nullptr);

    QVariantMap user() const { return m_user; }
    void setUser(const QVariantMap &user);
    QString adminUid() const { return m_adminUid; }
    void setAdminUid(const QString &uid);

    const auth::AppUserProfile &profile() const { return m_profile; }
    bool isOwnAccount() const { return m_profile.uid == m_adminUid; }
    kit::MapRowsModel *details() { return &m_details; }
    UserRoleChoice *role() { return &m_role; }
    bool isActive() const { return m_isActive; }
    QString activeLine() const;
    bool saving() const { return m_saving; }
    bool canSaveRole() const { return !isOwnAccount() && !m_saving; }

    // Saves the flag at once; the switch shows the new value once it is saved.
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void saveRole();

    static auth::AppUserProfile profileFromVariant(const QVariantMap &map);

signals:
    void userChanged();
    void isActiveChanged();
    void savingChanged();

private:
    QCoro::Task<void> setActiveTask(bool active);
    QCoro::Task<void> saveRoleTask();
    void setSaving(bool saving);

    QVariantMap m_user;
    auth::AppUserProfile m_profile;
    QString m_adminUid;
    bool m_isActive = true;
    bool m_saving = false;
    kit::MapRowsModel m_details{{"label", "value"}};
    UserRoleChoice m_role{[this] { return isOwnAccount(); }, this};
};

} // namespace users
