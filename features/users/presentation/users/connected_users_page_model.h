#pragma once

#include "invite_qr_dialog_model.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "features/auth/domain/app_user_profile.h"
#include "features/auth/domain/restaurant_access_request.h"
#include "features/auth/domain/restaurant_invite.h"
#include "features/users/presentation/users/access_request_review_model.h"
#include "platform/state/async_value.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace users {

// "Utilisateurs connectes": pending access requests, active invitations and every staff
// account of the restaurant, for administrators.
class ConnectedUsersPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "error", "denied" or "ready".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The centred text in place of the list: the refusal or the error; empty otherwise.
    Q_PROPERTY(QString bodyMessage READ bodyMessage NOTIFY changed)
    // Rows of {userId, title, subtitle}.
    Q_PROPERTY(QVariantList pendingRequests READ pendingRequests NOTIFY changed)
    Q_PROPERTY(QString requestsHeader READ requestsHeader NOTIFY changed)
    // Rows of {inviteCode, title, subtitle}.
    Q_PROPERTY(QVariantList activeInvites READ activeInvites NOTIFY changed)
    Q_PROPERTY(QString invitesHeader READ invitesHeader NOTIFY changed)
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY changed)
    Q_PROPERTY(bool noUsers READ noUsers NOTIFY changed)
    // Rows of {uid, initial, title, subtitle, active}.
    Q_PROPERTY(QVariantList activeUsers READ activeUsers NOTIFY changed)
    Q_PROPERTY(QString activeUsersHeader READ activeUsersHeader NOTIFY changed)
    Q_PROPERTY(QVariantList inactiveUsers READ inactiveUsers NOTIFY changed)
    Q_PROPERTY(QString inactiveUsersHeader READ inactiveUsersHeader NOTIFY changed)
    Q_PROPERTY(users::AccessRequestReviewModel *review READ review NOTIFY reviewChanged)
    Q_PROPERTY(users::InviteQrDialogModel *qrDialog READ qrDialog NOTIFY qrDialogChanged)

public:
    explicit ConnectedUsersPageModel(QObject *parent = nullptr);

    QString bodyState() const;
    QString errorText() const;
    QString bodyMessage() const;
    QVariantList pendingRequests() const;
    QString requestsHeader() const;
    QVariantList activeInvites() const;
    QString invitesHeader() const;
    QString summaryLine() const;
    bool noUsers() const;
    QVariantList activeUsers() const;
    QString activeUsersHeader() const;
    QVariantList inactiveUsers() const;
    QString inactiveUsersHeader() const;
    users::AccessRequestReviewModel *review() const { return m_review; }
    InviteQrDialogModel *qrDialog() const { return m_qrDialog; }

    QList<auth::RestaurantAccessRequest> visibleRequests() const;
    QList<auth::RestaurantInvite> visibleInvites() const;
    // Sorted; nothing until the list has loaded.
    QList<auth::AppUserProfile> usersWithActive(bool active) const;

    // A new invitation, shown in the QR dialog when it comes back.
    Q_INVOKABLE void generateQr();
    Q_INVOKABLE void rejectRequest(const QString &userId);
    // "Choisir role": the review of that request.
    Q_INVOKABLE void chooseRole(const QString &userId);
    Q_INVOKABLE void reviewClosed();
    Q_INVOKABLE void showInviteQr(const QString &inviteCode);
    Q_INVOKABLE void qrDialogClosed();
    Q_INVOKABLE void cancelInvite(const QString &inviteCode);
    // Opens the permissions of that account, as listed now, full screen.
    Q_INVOKABLE void openUser(const QString &uid);

    // What the permissions page is opened with.
    static QVariantMap profileToVariant(const auth::AppUserProfile &profile);

signals:
    void changed();
    void reviewChanged();
    void qrDialogChanged();

protected:
    void scopeAttached() override;

private:
    // The last value a stream delivered, kept while it reloads.
    template <typename T>
    struct Followed {
        std::optional<T> value;
        QString error;
        bool failed = false;
    };
    template <typename T>
    static void take(Followed<T> &followed, const state::AsyncValue<T> &next, bool keepValueOnError);
    template <typename P, typename T>
    void follow(const P &provider, Followed<T> &followed, bool keepValueOnError);

    bool isAdmin() const;
    QDateTime now() const;
    void openQrDialog(const auth::RestaurantInvite &invite);
    QCoro::Task<void> generateQrTask();
    QCoro::Task<void> showResult(QCoro::Task<core::SettingsActionResult> action);

    Followed<std::optional<auth::AppUserProfile>> m_profile;
    Followed<QList<auth::AppUserProfile>> m_staff;
    Followed<QList<auth::RestaurantAccessRequest>> m_requests;
    Followed<QList<auth::RestaurantInvite>> m_invites;
    // After what its callbacks write to, so that it goes first.
    std::vector<state::Subscription> m_subscriptions;
    QPointer<users::AccessRequestReviewModel> m_review;
    QPointer<InviteQrDialogModel> m_qrDialog;
};

} // namespace users
