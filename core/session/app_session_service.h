#pragma once

#include "app_session.h"

#include "platform/auth/auth_service.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace core {

class Clock;

struct RestaurantCreation {
    QString name;
    QString address;
    QString currency;
    QString phone;
    QString timezone;
};

// Computes the session from the auth client and the user and member documents,
// and runs the actions that leave "no restaurant selected". Made with std::make_shared:
// a watch keeps the service alive until its last resolution has ended.
class AppSessionService : public QObject, public std::enable_shared_from_this<AppSessionService> {
    Q_OBJECT
public:
    AppSessionService(std::shared_ptr<auth::AuthService> auth, std::shared_ptr<docdb::DocumentStore> store,
                      std::shared_ptr<const Clock> clock, QObject *parent = nullptr);

    // One value (or error) for the state at the start and one per identity-token change,
    // resolved strictly one after another so values arrive in event order.
    state::Stream<AppSession> watchSession();

    // Each action ends with a forced token refresh, so the session is recomputed at once.
    QCoro::Task<void> setActiveRestaurantId(QString restaurantId);
    // Completes with the new restaurant's id.
    QCoro::Task<QString> createRestaurant(RestaurantCreation restaurant);
    // Completes with the restaurant's name, or its id when the name is empty.
    QCoro::Task<QString> requestJoinRestaurant(QString input);

private:
    struct ResolvedJoinInvite;
    struct SessionMembership;

    QCoro::Task<AppSession> readSession(std::optional<auth::AuthUser> eventUser);
    QCoro::Task<AppSession> readSignedInSession(auth::AuthUser eventUser);
    QCoro::Task<docdb::DocumentSnapshot> readUserSnapshot(QString uid);
    QCoro::Task<bool> recoverAfterPermissionDenied(auth::AuthUser user);
    QCoro::Task<AppSession> sessionFromUserDocSnapshot(auth::AuthUser user, docdb::Map userDoc);
    QCoro::Task<QString> resolveLegacyDefaultRestaurantIdForUser(QString uid);
    QCoro::Task<QString> resolveFirstAccessibleRestaurantId(QString uid, QStringList restaurantIds);
    QCoro::Task<SessionMembership> readMembership(QString uid, QString restaurantId);
    void linkActiveRestaurantInBackground(const QString &uid, const QString &restaurantId);

    static docdb::Map joinRequestKeys(const ResolvedJoinInvite &invite, const auth::AuthUser &user,
                                      const QString &joinInput);
    QCoro::Task<std::optional<ResolvedJoinInvite>> resolveInviteFromJoinInput(QString input, auth::AuthUser user);
    auth::AuthUser requireUser() const;
    QCoro::Task<void> refreshSession();

    std::shared_ptr<auth::AuthService> m_authHandle;
    std::shared_ptr<docdb::DocumentStore> m_storeHandle;
    std::shared_ptr<const Clock> m_clockHandle;
    auth::AuthService &m_auth;
    docdb::DocumentStore &m_store;
    const Clock &m_clock;
};

} // namespace core
