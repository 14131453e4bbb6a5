#pragma once

#include "core/actions/settings_action_result.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "features/auth/domain/app_user_profile.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace users {

// "Permissions utilisateur": one account's details, its role and its active flag.
class UserPermissionsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The account as listed when its card was tapped (keys of ConnectedUsersPageModel::profileToVariant).
    Q_PROPERTY(QVariantMap user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString adminUid READ adminUid WRITE setAdminUid NOTIFY userChanged)
    Q_PROPERTY(bool isOwnAccount READ isOwnAccount NOTIFY userChanged)
    Q_PROPERTY(QString displayNameText READ displayNameText NOTIFY userChanged)
    Q_PROPERTY(QString emailText READ emailText NOTIFY userChanged)
    Q_PROPERTY(QString usernameText READ usernameText NOTIFY userChanged)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY userChanged)
    Q_PROPERTY(QVariantList roleOptions READ roleOptions CONSTANT)
    Q_PROPERTY(QString selectedRole READ selectedRole NOTIFY selectedRoleChanged)
    // Position of selectedRole in roleOptions; -1 for a stored role none of them names.
    Q_PROPERTY(int roleIndex READ roleIndex NOTIFY selectedRoleChanged)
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
    QString displayNameText() const;
    QString emailText() const;
    QString usernameText() const;
    QString phoneText() const;
    // {label, value}: Admin, Manager, Staff.
    static QVariantList roleOptions();
    QString selectedRole() const { return m_selectedRole; }
    int roleIndex() const;
    bool isActive() const { return m_isActive; }
    QString activeLine() const;
    bool saving() const { return m_saving; }
    bool canSaveRole() const { return !isOwnAccount() && !m_saving; }

    // Changes the selection only; nothing is saved.
    Q_INVOKABLE void chooseRole(const QString &role);
    // Saves the flag at once; the switch shows the new value once it is saved.
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void saveRole();

    static auth::AppUserProfile profileFromVariant(const QVariantMap &map);

signals:
    void userChanged();
    void selectedRoleChanged();
    void isActiveChanged();
    void savingChanged();

private:
    QCoro::Task<void> setActiveTask(bool active);
    QCoro::Task<void> saveRoleTask();
    void setSaving(bool saving);

    QVariantMap m_user;
    auth::AppUserProfile m_profile;
    QString m_adminUid;
    QString m_selectedRole = QStringLiteral("staff");
    bool m_isActive = true;
    bool m_saving = false;
};

} // namespace users
