#pragma once

#include "core/widgets/kit/map_rows_model.h"
#include "features/auth/domain/app_user_profile.h"
#include "features/auth/domain/restaurant_access_request.h"
#include "features/auth/domain/restaurant_invite.h"
#include "platform/state/async_value.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace users {

// The last value a stream delivered, kept while it reloads.
template <typename T>
struct Followed {
    std::optional<T> value;
    QString error;
    bool failed = false;

    void take(const state::AsyncValue<T> &next, bool keepValueOnError)
    {
        if (const auto *delivered = next.valueOrNull()) {
            value = *delivered;
            failed = false;
            error.clear();
        } else if (next.hasError()) {
            failed = true;
            error = next.errorText();
            if (!keepValueOnError)
                value.reset();
        }
    }
};

// What the users page follows: its own account, the staff, the access requests and the
// invitations.
struct UsersFeeds {
    Followed<std::optional<auth::AppUserProfile>> profile;
    Followed<QList<auth::AppUserProfile>> staff;
    Followed<QList<auth::RestaurantAccessRequest>> requests;
    Followed<QList<auth::RestaurantInvite>> invites;

    bool isAdmin() const;
    QList<auth::RestaurantAccessRequest> pendingRequests() const;
    QList<auth::RestaurantInvite> activeInvites(const QDateTime &now) const;
    // Sorted; nothing until the list has loaded.
    QList<auth::AppUserProfile> usersWithActive(bool active) const;
};

// The staff accounts: the summary, then the active and the inactive ones.
class UsersRoster : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the users page")
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY changed)
    Q_PROPERTY(bool noUsers READ noUsers NOTIFY changed)
    // Rows of {id, uid, initial, title, subtitle, active}.
    Q_PROPERTY(kit::MapRowsModel *active READ active CONSTANT)
    Q_PROPERTY(QString activeHeader READ activeHeader NOTIFY changed)
    Q_PROPERTY(kit::MapRowsModel *inactive READ inactive CONSTANT)
    Q_PROPERTY(QString inactiveHeader READ inactiveHeader NOTIFY changed)

public:
    UsersRoster(const UsersFeeds &feeds, QObject *parent);

    QString summaryLine() const;
    bool noUsers() const { return !m_feeds.staff.value || m_feeds.staff.value->isEmpty(); }
    kit::MapRowsModel *active() { return &m_active; }
    QString activeHeader() const;
    kit::MapRowsModel *inactive() { return &m_inactive; }
    QString inactiveHeader() const;
    void refresh();

signals:
    void changed();

private:
    const UsersFeeds &m_feeds;
    kit::MapRowsModel m_active{{"uid", "initial", "title", "subtitle", "active"}};
    kit::MapRowsModel m_inactive{{"uid", "initial", "title", "subtitle", "active"}};
};

// The access requests to review and the invitations still valid.
class UsersInvitations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the users page")
    // Rows of {id, userId, title, subtitle}.
    Q_PROPERTY(kit::MapRowsModel *requests READ requests CONSTANT)
    Q_PROPERTY(QString requestsHeader READ requestsHeader NOTIFY changed)
    // Rows of {id, inviteCode, title, subtitle}.
    Q_PROPERTY(kit::MapRowsModel *invites READ invites CONSTANT)
    Q_PROPERTY(QString invitesHeader READ invitesHeader NOTIFY changed)

public:
    UsersInvitations(const UsersFeeds &feeds, std::function<QDateTime()> now, QObject *parent);

    kit::MapRowsModel *requests() { return &m_requests; }
    QString requestsHeader() const;
    kit::MapRowsModel *invites() { return &m_invites; }
    QString invitesHeader() const;
    // An invitation past its expiry leaves the list here, whatever its status says.
    void refresh();

signals:
    void changed();

private:
    const UsersFeeds &m_feeds;
    std::function<QDateTime()> m_now;
    kit::MapRowsModel m_requests{{"userId", "title", "subtitle"}};
    kit::MapRowsModel m_invites{{"inviteCode", "title", "subtitle"}};
};

} // namespace users
