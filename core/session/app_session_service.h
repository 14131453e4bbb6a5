#pragma once

#include "app_session.h"
#include "followed_documents.h"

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
    // resolved strictly one after another so values arrive in event order. A change of
    // the signed-in account's user document or of its member documents resolves the
    // session again too, and yields a value when the session changed: a member switched
    // off or approved elsewhere leaves or enters at once.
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
    struct Watch;

    // Resolves the watch's queued events one after another.
    QCoro::Task<void> drain(std::shared_ptr<Watch> watch, state::StreamSink<AppSession> sink);
    // The documents whose changes can change this session.
    static QStringList followedPaths(const AppSession &session);

    // Every resolution step notes in `seen` the documents it read.
    QCoro::Task<AppSession> readSession(std::optional<auth::AuthUser> eventUser, SeenDocuments *seen);
    QCoro::Task<AppSession> readSignedInSession(auth::AuthUser eventUser, SeenDocuments *seen);
    QCoro::Task<docdb::DocumentSnapshot> readUserSnapshot(QString uid);
    QCoro::Task<bool> recoverAfterPermissionDenied(auth::AuthUser user);
    QCoro::Task<AppSession> sessionFromUserDocSnapshot(auth::AuthUser user, docdb::Map userDoc, SeenDocuments *seen);
    QCoro::Task<QString> resolveLegacyDefaultRestaurantIdForUser(QString uid, SeenDocuments *seen);
    QCoro::Task<QString> resolveFirstAccessibleRestaurantId(QString uid, QStringList restaurantIds,
                                                            SeenDocuments *seen);
    QCoro::Task<SessionMembership> readMembership(QString uid, QString restaurantId, SeenDocuments *seen);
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
