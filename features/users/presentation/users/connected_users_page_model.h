#pragma once

#include "invite_qr_sharing.h"
#include "users_page_parts.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "features/users/presentation/users/access_request_review_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace users {

// "Utilisateurs connectes": pending access requests, active invitations and every staff
// account of the restaurant, for administrators. The lists and the invitation QR codes are
// its parts; the page acts on requests and accounts.
class ConnectedUsersPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(users::ConnectedUsersPageModel::Body bodyState READ bodyState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The centred text in place of the list: the refusal or the error; empty otherwise.
    Q_PROPERTY(QString bodyMessage READ bodyMessage NOTIFY changed)
    Q_PROPERTY(users::UsersInvitations *invitations READ invitations CONSTANT)
    Q_PROPERTY(users::UsersRoster *roster READ roster CONSTANT)
    Q_PROPERTY(users::AccessRequestReviewModel *review READ review NOTIFY reviewChanged)
    Q_PROPERTY(users::InviteQrSharing *inviteQr READ inviteQr CONSTANT)

public:
    enum class Body { Loading, Error, Denied, Ready };
    Q_ENUM(Body)

    explicit ConnectedUsersPageModel(QObject *parent = nullptr);

    Body bodyState() const;
    QString errorText() const;
    QString bodyMessage() const;
    UsersInvitations *invitations() { return &m_invitations; }
    UsersRoster *roster() { return &m_roster; }
    users::AccessRequestReviewModel *review() const { return m_review; }
    InviteQrSharing *inviteQr() { return &m_inviteQr; }

    Q_INVOKABLE void rejectRequest(const QString &userId);
    // "Choisir role": the review of that request.
    Q_INVOKABLE void chooseRole(const QString &userId);
    Q_INVOKABLE void reviewClosed();
    Q_INVOKABLE void cancelInvite(const QString &inviteCode);
    // Opens the permissions of that account, as listed now, full screen.
    Q_INVOKABLE void openUser(const QString &uid);

    // What the permissions page is opened with.
    static QVariantMap profileToVariant(const auth::AppUserProfile &profile);

signals:
    void changed();
    void reviewChanged();

protected:
    void scopeAttached() override;

private:
    template <typename P, typename T>
    void follow(const P &provider, Followed<T> &followed, bool keepValueOnError);

    QCoro::Task<void> showResult(QCoro::Task<core::SettingsActionResult> action);

    UsersFeeds m_feeds;
    UsersInvitations m_invitations;
    UsersRoster m_roster{m_feeds, this};
    InviteQrSharing m_inviteQr;
    // After what its callbacks write to, so that it goes first.
    std::vector<state::Subscription> m_subscriptions;
    QPointer<users::AccessRequestReviewModel> m_review;
};

} // namespace users
