#pragma once

#include "core/actions/settings_action_result.h"
#include "features/users/presentation/account/my_account_identity.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "features/auth/domain/app_user_profile.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace users {

class MyAccountController;

// The signed-in user's account page: identity, own staff profile, password reset, sign-out.
class MyAccountPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY bodyChanged)
    // The centred text in place of the account: a load failure or no signed-in user.
    Q_PROPERTY(QString bodyMessage READ bodyMessage NOTIFY bodyChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY bodyChanged)
    Q_PROPERTY(users::MyAccountIdentity *identity READ identity CONSTANT)
    Q_PROPERTY(QString displayName MEMBER m_displayName NOTIFY fieldsChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString jobTitle MEMBER m_jobTitle NOTIFY fieldsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    using ScopedViewModel::ScopedViewModel;
    ~MyAccountPageModel() override;

    bool loading() const { return m_body == Body::loading; }
    QString bodyMessage() const;
    bool hasProfile() const { return m_body == Body::profile; }
    MyAccountIdentity *identity() { return &m_identity; }
    bool saving() const { return m_saving; }

    // Saves the four fields; does nothing while a save runs.
    Q_INVOKABLE void save();
    // Sends the reset mail to the shown profile's address; each call sends again.
    Q_INVOKABLE void sendResetEmail();
    // Shows only a failure: on success the root view replaces the application.
    Q_INVOKABLE void signOut();

signals:
    void bodyChanged();
    void fieldsChanged();
    void savingChanged();

protected:
    void scopeAttached() override;

private:
    enum class Body { loading, error, noProfile, profile };

    void refresh();
    void fillFields(const auth::AppUserProfile &profile);
    void setSaving(bool saving);
    std::shared_ptr<MyAccountController> controller() const;
    void show(const core::SettingsActionResult &result);
    enum class Outcome { save, shown, failuresShown };
    // keepAlive: the controller whose action runs.
    QCoro::Task<void> run(std::shared_ptr<MyAccountController> keepAlive, QCoro::Task<core::SettingsActionResult> action,
                          Outcome outcome);

    state::Subscription m_profileSubscription;
    Body m_body = Body::loading;
    QString m_errorText;
    std::optional<auth::AppUserProfile> m_profile;
    MyAccountIdentity m_identity{m_profile, this};
    QString m_displayName;
    QString m_username;
    QString m_phone;
    QString m_jobTitle;
    bool m_saving = false;
};

} // namespace users
