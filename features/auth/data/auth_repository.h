/*
 * Binds account calls and member administration to one restaurant id. The administrator changes
 * await requireAdmin before they write, while the list reads and watches answer with an empty list
 * when no restaurant is set. Member data lives in two places, the staff documents and the older
 * legacy ones: role and status changes write both, and readers turn to the legacy copy only when
 * the staff one is absent.
 */
#pragma once

#include "features/auth/application/auth_gateway.h"

#include "platform/auth/auth_service.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class Clock;
class TimerFactory;
} // namespace core

namespace auth {

// Gateway to the auth client and to the member, request and invitation documents
// of the active restaurant. Made with std::make_shared: its streams keep it alive.
class AuthRepository : public AuthGateway, public std::enable_shared_from_this<AuthRepository> {
public:
    AuthRepository(std::shared_ptr<AuthService> auth, std::shared_ptr<docdb::DocumentStore> store,
                   const QString &restaurantId, std::shared_ptr<const core::Clock> clock,
                   std::shared_ptr<core::TimerFactory> timers);

    // The trimmed active restaurant id; empty when there is none.
    const QString &restaurantId() const override { return m_restaurantId; }

    static QString normalizeLoginToEmail(const QString &text);

    // Account
    state::Stream<std::optional<AuthUser>> authStateChanges() const override;
    // Coroutine arguments are taken by value: a reference could dangle once the task suspends and
    // the caller's temporary is gone.
    QCoro::Task<void> signInWithEmail(QString email, QString password) override;
    QCoro::Task<std::optional<MailDelivery>> registerWithEmail(AccountRegistration account) override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<MailDelivery> sendPasswordResetEmail(QString email) override;
    QString endedSessionNotice() const override;
    QCoro::Task<void> saveCurrentUserProfile(OwnProfileUpdate profile) override;
    state::Stream<std::optional<AppUserProfile>> watchCurrentUserProfile() override;

    // Members, access requests and invitations; the changes are for active administrators only.
    state::Stream<QList<AppUserProfile>> watchStaffUsers() override;
    state::Stream<QList<RestaurantAccessRequest>> watchAccessRequests() override;
    state::Stream<QList<RestaurantInvite>> watchRestaurantInvites() override;
    // One-off counterpart of watchStaffUsers; both convert their snapshot through staffUsersFrom,
    // so they apply the same legacy fallback.
    QCoro::Task<QList<AppUserProfile>> fetchStaffUsers() override;
    QCoro::Task<void> approveAccessRequest(AccessApproval approval) override;
    QCoro::Task<void> rejectAccessRequest(QString userId) override;
    QCoro::Task<void> updateUserRole(QString role, QString userId) override;
    QCoro::Task<void> updateUserActiveStatus(bool active, QString userId) override;
    QCoro::Task<RestaurantInvite> createRestaurantInvite() override;
    QCoro::Task<void> deactivateRestaurantInvite(QString inviteCode) override;

private:
    // The optionals keep a value that was not given apart from one given as empty text.
    struct ProfileOverrides {
        std::optional<QString> username;
        std::optional<QString> phone;
        std::optional<QString> jobTitle;
    };

    // Check this before building a path under the restaurant, since an empty id would leave a hole
    // in it.
    bool hasScopedRestaurant() const { return !m_restaurantId.isEmpty(); }
    QString activeRestaurantDoc() const;
    QString staffDoc(const QString &uid) const;
    QString legacyUserDoc(const QString &uid) const;
    QString nowText() const;

    QCoro::Task<void> ensureProfile(AuthUser user, ProfileOverrides overrides);
    QCoro::Task<void> writeProfile(AuthUser user, ProfileOverrides overrides);
    // The body is a function rather than a task, because a started task cannot be run again; each
    // call has to produce a fresh one.
    QCoro::Task<void> withPermissionDeniedRetry(AuthUser user, std::function<QCoro::Task<void>()> body);
    QCoro::Task<void> prepareFirestoreAuthContext(AuthUser user, bool forceRefresh);

    // requireAdmin passes the signed-in user as the fallback; the member lists pass nullopt, as
    // the rows belong to other people.
    AppUserProfile profileFromStaffMap(const std::optional<docdb::Map> &map, const QString &uid,
                                       const std::optional<AuthUser> &userFallback) const;
    AppUserProfile profileFromLegacyMap(const docdb::Map &map, const QString &uid) const;
    QString stringDate(const docdb::Value &value) const;
    QCoro::Task<std::optional<AppUserProfile>> readCurrentProfile(std::optional<AuthUser> user);
    QCoro::Task<QList<AppUserProfile>> staffUsersFrom(docdb::QuerySnapshot staff);

    // Throws an error carrying the refusal text unless the caller is an active administrator;
    // await it before any write.
    QCoro::Task<AppUserProfile> requireAdmin(QString refusal);
    QCoro::Task<void> requireInviteOfThisRestaurant(QString code);
    QCoro::Task<QString> restaurantDisplayName();

    // Members are initialised in declaration order, so keep the owning handles ahead of the
    // references below. The watches hand m_storeHandle on, while direct calls use m_store.
    std::shared_ptr<AuthService> m_authHandle;
    std::shared_ptr<docdb::DocumentStore> m_storeHandle;
    std::shared_ptr<const core::Clock> m_clockHandle;
    std::shared_ptr<core::TimerFactory> m_timersHandle;
    AuthService &m_auth;
    docdb::DocumentStore &m_store;
    const core::Clock &m_clock;
    core::TimerFactory &m_timers;
    QString m_restaurantId;
};

} // namespace auth
