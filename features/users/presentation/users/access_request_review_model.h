#pragma once

#include "core/actions/settings_action_result.h"
#include "core/widgets/kit/snack_bar_messenger.h"
#include "features/auth/domain/restaurant_access_request.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace state {
class ProviderContainer;
}

namespace users {

// The review of one access request: the newcomer's name, phone, job and role, then
// "Ajouter" or "Refuser" through the user management controller. The result closes the
// review and shows as a snack bar, only while the review is still open.
class AccessRequestReviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for one access request")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString emailLine READ emailLine CONSTANT)
    Q_PROPERTY(QString restaurantLine READ restaurantLine CONSTANT)
    Q_PROPERTY(QString codeLine READ codeLine CONSTANT)
    Q_PROPERTY(QString displayName MEMBER m_displayName NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString jobTitle MEMBER m_jobTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(QVariantList roleOptions READ roleOptions CONSTANT)
    Q_PROPERTY(QString roleDescription READ roleDescription NOTIFY roleChanged)

public:
    AccessRequestReviewModel(state::ProviderContainer &container, auth::RestaurantAccessRequest request,
                             QObject *parent = nullptr);

    const auth::RestaurantAccessRequest &request() const { return m_request; }
    QString heading() const;
    QString emailLine() const;
    QString restaurantLine() const;
    QString codeLine() const;
    QString role() const { return m_role; }
    void setRole(const QString &role);
    // {label, value} in the order offered: Manager, Admin, Staff.
    static QVariantList roleOptions();
    QString roleDescription() const { return describeRole(m_role); }

    static QString describeRole(const QString &role);

    Q_INVOKABLE void approve();
    Q_INVOKABLE void reject();
    // Closed without an action (tap outside); a late result is then not reported.
    Q_INVOKABLE void dismiss() { m_open = false; }
    bool isOpen() const { return m_open; }

signals:
    void fieldsChanged();
    void roleChanged();
    // The action's result arrived while the review was open and was shown: close it.
    void finished(const QString &message);

private:
    QCoro::Task<void> approveTask();
    QCoro::Task<void> rejectTask();
    void report(const core::SettingsActionResult &result);

    state::ProviderContainer &m_container;
    std::shared_ptr<kit::SnackBarMessenger> m_messenger;
    auth::RestaurantAccessRequest m_request;
    QString m_displayName;
    QString m_phone;
    QString m_jobTitle;
    QString m_role = QStringLiteral("manager");
    bool m_open = true;
};

} // namespace users
