/*
 * Runs the application's session, profile and rights providers against a shared test database,
 * with one provider container for each simulated device. The tests write documents or call the
 * repository, then poll with waitUntil until the providers have caught up, since changes reach
 * them asynchronously. Subscriptions taken with listen are held in local variables so that the
 * providers keep a listener while they are polled. The scenarios are a member losing her rights, a
 * controller reporting success and refusal, and an owner admitting a second account through an
 * invite.
 */
#include "tests/core/session/access_fixture.h"
#include "tests/support/drain_events.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/user_management_controller.h"
#include "platform/state/provider_container.h"

namespace {

using core::AppSessionStatus;
using docdb::Map;
using testsupport::runTask;
using testsupport::waitUntil;

// Adds container building and state checks to the shared access fixture. The checks return plain
// values instead of asserting, so they can be called repeatedly inside waitUntil.
class AccessFlowTest : public testsupport::AccessTest {
protected:
    // The application's providers on one device.
    std::unique_ptr<state::ProviderContainer> containerFor(const testsupport::Device &device)
    {
        // Only the store, the account service, the clock and the timer factory are replaced, so
        // the session, profile and rights under test come from the application's own providers.
        // The device's clock is given twice, once as the time source and once as the timer
        // factory, which keeps both on the same fake time.
        auto container = std::make_unique<state::ProviderContainer>();
        container->overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(device.store));
        container->overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(device.auth));
        container->overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(device.clock));
        container->overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(device.clock));
        return container;
    }

    // The role is compared even when the caller leaves it out. With the default, a session that
    // reports noRestaurantSelected but still carries "manager" does not match, so waiting on a
    // status alone also waits for the role to be cleared.
    static bool sessionIs(state::ProviderContainer &container, AppSessionStatus status, const QString &role = {})
    {
        // The value is looked at only after hasValue, because a session that is still loading has
        // none to read.
        const auto session = container.read(core::appSessionProvider);
        return session.hasValue() && session.value().status == status && session.value().role == role;
    }

    // The signed-in member as "Mon compte" shows her: username, phone, job, sign-in method.
    static QStringList profileOf(state::ProviderContainer &container)
    {
        // Stays alive until the function returns, so the profile has a listener during the whole
        // wait.
        const auto keep = container.listen(auth::currentUserProfileProvider, [](const auto &) {});
        QStringList shown;
        // The result of the wait is not checked here. If no profile arrives in time the list stays
        // empty, and the caller's comparison fails by showing an empty list.
        waitUntil([&] {
            const auto profile = container.read(auth::currentUserProfileProvider);
            // There are two levels to pass: the provider must have produced a value, and that
            // value is an optional which is empty when there is no profile. Both cases mean "keep
            // waiting".
            if (!profile.hasValue() || !profile.value())
                return false;
            const auth::AppUserProfile &member = *profile.value();
            shown = {member.username, member.phone, member.jobTitle, member.provider};
            return true;
        });
        return shown;
    }

    // True as soon as the provider has answered, even if the answer is "no profile". That is the
    // state expected after a sign-out, where profileOf would wait in vain.
    static bool profileLoaded(state::ProviderContainer &container)
    {
        return container.read(auth::currentUserProfileProvider).hasValue();
    }
};

// Takes one manager through three states: ready in r1, switched off, then signed out. The
// restaurant scope is checked next to the session and the rights next to the profile, as the two
// can change at slightly different moments.
TEST_F(AccessFlowTest, RightsFollowTheCurrentProfileAndTheScopeFollowsTheSession)
{
    auto device = newDevice();
    const auto user = signUp(*device, QStringLiteral("manager@example.fr"));
    put(QStringLiteral("users/") + user.uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}});
    // No active flag is written, yet the session below becomes ready: a membership without the
    // flag counts as active until it is set to false.
    put(QStringLiteral("restaurants/r1/staff/") + user.uid, {{QStringLiteral("role"), QStringLiteral("manager")}});
    auto container = containerFor(*device);

    // Both subscriptions last to the end of the test, so the same container has to follow the
    // later changes without being rebuilt.
    const auto keepProfile = container->listen(auth::currentUserProfileProvider, [](const auto &) {});
    const auto keepSession = container->listen(core::appSessionProvider, [](const auto &) {});
    // The reads may all complete before the first wait, so the loading state is not guaranteed here.
    if (container->read(core::appSessionProvider).isLoading()) {
        // Until the session is known the scope is an empty string and the rights are refused, so
        // nothing is opened too early.
        EXPECT_EQ(container->read(core::activeRestaurantScopeProvider), QString()) << "while loading";
        EXPECT_FALSE(container->read(auth::canManageCatalogProvider)) << "while loading";
    }

    ASSERT_TRUE(waitUntil([&] { return sessionIs(*container, AppSessionStatus::ready, QStringLiteral("manager")); }));
    // A ready session is not enough for the checks that follow: the rights depend on the profile,
    // which loads separately and has to be present before they are read.
    ASSERT_TRUE(waitUntil([&] {
        const auto profile = container->read(auth::currentUserProfileProvider);
        return profile.hasValue() && profile.value().has_value();
    }));
    EXPECT_EQ(container->read(core::activeRestaurantScopeProvider), QStringLiteral("r1"));
    EXPECT_TRUE(container->read(auth::canAccessAppProvider));
    EXPECT_TRUE(container->read(auth::canManageUsersProvider));
    EXPECT_TRUE(container->read(auth::canManageCatalogProvider));
    EXPECT_TRUE(container->read(auth::canManagePrintersProvider));
    EXPECT_TRUE(container->read(auth::canManageReservationSettingsProvider));
    EXPECT_TRUE(container->read(auth::canManageRestaurantProvider));
    // Discount settings are the one right in this list that a manager lacks; the rules grant it to
    // an admin.
    EXPECT_FALSE(container->read(auth::canManageDiscountSettingsProvider));

    // Switched off while signed in: the session leaves the restaurant and every right goes with it.
    runTask(m_database->merge(QStringLiteral("restaurants/r1/staff/") + user.uid, {{QStringLiteral("active"), false}}));
    // The role is left at its empty default, so this also requires "manager" to be gone from the
    // session.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*container, AppSessionStatus::noRestaurantSelected); }));
    EXPECT_EQ(container->read(core::activeRestaurantScopeProvider), QString());
    // The profile may still hold the old membership when the session has already changed, so the
    // loss of access is waited for. Once it is seen, the two other rights can be read directly.
    ASSERT_TRUE(waitUntil([&] { return !container->read(auth::canAccessAppProvider); }));
    EXPECT_FALSE(container->read(auth::canManageCatalogProvider));
    EXPECT_FALSE(container->read(auth::canManageUsersProvider));

    runTask(device->auth->signOut());
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*container, AppSessionStatus::signedOut); }));
    EXPECT_EQ(container->read(core::activeRestaurantScopeProvider), QString());
    // Reading the value below needs a loaded profile, and after a sign-out the provider may have
    // to load again.
    ASSERT_TRUE(waitUntil([&] { return profileLoaded(*container); }));
    // Signing out gives a loaded but empty profile, not an error.
    EXPECT_FALSE(container->read(auth::currentUserProfileProvider).value().has_value());
    EXPECT_FALSE(container->read(auth::canManageUsersProvider));
}

// Covers the ways an operation can end: an exception when there is no restaurant session, a failed
// result when the role is too low, and a successful result with its message. A listener on the
// member list shows whether anything was refreshed.
TEST_F(AccessFlowTest, ControllerReportsOutcomesAndRefreshesOnlyAfterSuccess)
{
    auto device = newDevice();
    const auto user = signUp(*device, QStringLiteral("boss@example.fr"));
    put(QStringLiteral("users/") + user.uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}});
    put(QStringLiteral("restaurants/r1/staff/") + user.uid, {{QStringLiteral("role"), QStringLiteral("manager")}});
    // The member the operations are aimed at. It has no account on a device, only a staff
    // document.
    put(QStringLiteral("restaurants/r1/staff/u7"), {{QStringLiteral("displayName"), QStringLiteral("Jo")}});
    auto container = containerFor(*device);
    // The controller works through the container it is given, so its operations run as the member
    // signed in on that device.
    auth::UserManagementController controller(*container);

    // A device nobody signed in on: its session is never ready.
    auto idleDevice = newDevice();
    auto idleContainer = containerFor(*idleDevice);
    auth::UserManagementController idleController(*idleContainer);
    EXPECT_THROW(
        {
            try {
                runTask(idleController.createPhysicalJoinInvite());
            } catch (const std::logic_error &error) {
                EXPECT_STREQ(error.what(), "Session restaurant indisponible.");
                // Thrown again after the text has been checked, because EXPECT_THROW has to see
                // the exception itself to verify its type.
                throw;
            }
        },
        std::logic_error);

    int staffNotifications = 0;
    // Counts each notification of the member list, whatever it contains, so a refresh is noticed
    // even when the members stay the same.
    const auto keepStaff =
        container->listen(auth::staffUsersStreamProvider, [&](const auto &) { ++staffNotifications; });
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*container, AppSessionStatus::ready, QStringLiteral("manager")); }));
    ASSERT_TRUE(waitUntil([&] { return container->read(auth::staffUsersStreamProvider).hasValue(); }));
    // Loading the list may itself raise the counter, so the baseline is taken once a value is
    // there. If loading gave two notifications, settled is 2 and the refused operations must leave
    // the counter at 2.
    const int settled = staffNotifications;

    // A manager may not change roles. The refusal comes back as a result with the "Erreur : "
    // prefix, unlike the missing session above, which throws.
    const auto refused = runTask(controller.updateUserRole(QStringLiteral("admin"), QStringLiteral("u7")));
    EXPECT_FALSE(refused.isSuccess);
    EXPECT_EQ(refused.message, QStringLiteral("Erreur : Seul un admin peut modifier les roles."));
    EXPECT_EQ(runTask(controller.rejectAccessRequest(QStringLiteral("u7"))).message,
              QStringLiteral("Erreur : Seul un admin peut refuser une demande."));
    // Lets pending events run first, so a notification still on its way would be counted before
    // the comparison.
    testsupport::drainEvents();
    EXPECT_EQ(staffNotifications, settled) << "a failed operation refreshes nothing";

    // Gives the signed-in member the admin role that both refusals asked for.
    runTask(m_database->merge(QStringLiteral("restaurants/r1/staff/") + user.uid, {{QStringLiteral("role"), QStringLiteral("admin")}}));
    struct Outcome {
        // Holds a function and not a task, because a QCoro task starts running as soon as it is
        // called. This way an operation begins only when the loop reaches it, after the previous
        // one has finished.
        std::function<QCoro::Task<core::SettingsActionResult>()> call;
        const char *message;
    };
    // The order matters for u7: switched off, switched on again, then given a new role while
    // active.
    const QList<Outcome> outcomes = {
        {[&] { return controller.updateUserActiveStatus(false, QStringLiteral("u7")); }, "Compte désactivé."},
        {[&] { return controller.updateUserActiveStatus(true, QStringLiteral("u7")); }, "Compte activé."},
        {[&] { return controller.updateUserRole(QStringLiteral("manager"), QStringLiteral("u7")); }, "Rôle mis à jour."},
    };
    for (const auto &outcome : outcomes) {
        const auto result = runTask(outcome.call());
        EXPECT_TRUE(result.isSuccess) << result.message.toStdString();
        // The expected texts are plain character arrays with accented letters, so they are decoded
        // as UTF-8 before comparing.
        EXPECT_EQ(result.message, QString::fromUtf8(outcome.message));
    }
    EXPECT_TRUE(waitUntil([&] { return staffNotifications > settled; })) << "a success refreshes the member list";
}

// Follows two accounts from sign-up to a shared restaurant, using the application's own calls
// instead of prepared documents. The owner's and the newcomer's containers stay open side by side,
// so what one does has to reach the other through the database.
TEST_F(AccessFlowTest, NewOwnerCreatesARestaurantAndApprovesASecondAccountThatJoinsKeepingWhatSignUpAsked)
{
    auto ownerDevice = newDevice();
    auto owner = containerFor(*ownerDevice);
    const auto keepOwnerSession = owner->listen(core::appSessionProvider, [](const auto &) {});
    runTask(owner->read(auth::authRepositoryProvider)
                ->registerWithEmail({.displayName = QStringLiteral("Ana"), .email = QStringLiteral("ana@example.fr"),
                                     .jobTitle = QStringLiteral("Gerante"), .password = password,
                                     .phone = QStringLiteral("0612345678"), .username = QStringLiteral("ana")}));
    // Registration alone signs the account in but attaches it to no restaurant.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*owner, AppSessionStatus::noRestaurantSelected); }));

    const QString restaurantId = runTask(owner->read(core::appSessionServiceProvider)
                                             ->createRestaurant({.name = QStringLiteral("Chez Ana"), .address = {},
                                                                 .currency = {}, .phone = {}, .timezone = {}}));
    // No membership is written by the test: creating the restaurant is what makes its creator an
    // admin and selects it as the active one.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*owner, AppSessionStatus::ready, QStringLiteral("admin")); }));
    const auto ownerSession = owner->read(core::appSessionProvider).value();
    EXPECT_EQ(ownerSession.activeRestaurantId, restaurantId);
    EXPECT_TRUE(owner->read(auth::authorizationServiceProvider).canAccessSession(ownerSession));
    // "Mon compte" shows what sign-up asked, and the account signs in with its password.
    EXPECT_EQ(profileOf(*owner), (QStringList{"ana", "0612345678", "Gerante", "password"}));
    // The sign-in method is also checked in the stored staff_users document, not just in the
    // profile built from it.
    EXPECT_EQ(read(QStringLiteral("restaurants/%1/staff_users/%2").arg(restaurantId, ownerSession.uid))
                  .value(QStringLiteral("provider"))
                  .toString(),
              QStringLiteral("password"));

    auth::UserManagementController &ownerController = *owner->read(auth::userManagementControllerProvider);
    const auto invite = runTask(ownerController.createPhysicalJoinInvite());
    EXPECT_EQ(invite.restaurantId, restaurantId);

    auto staffDevice = newDevice();
    auto staff = containerFor(*staffDevice);
    const auto keepStaffSession = staff->listen(core::appSessionProvider, [](const auto &) {});
    runTask(staff->read(auth::authRepositoryProvider)
                ->registerWithEmail({.displayName = QStringLiteral("Leo"), .email = QStringLiteral("leo@example.fr"),
                                     .jobTitle = QStringLiteral("Serveur"), .password = password,
                                     .phone = QStringLiteral("0698765432"), .username = QStringLiteral("leo")}));
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*staff, AppSessionStatus::noRestaurantSelected); }));
    // The code is entered in lower case and must still be accepted. The call returns the name of
    // the restaurant, so the newcomer can see where the request went.
    EXPECT_EQ(runTask(staff->read(core::appSessionServiceProvider)->requestJoinRestaurant(invite.inviteCode.toLower())),
              QStringLiteral("Chez Ana"));
    // Nothing is expected to change here, so there is no condition to wait for. Pending events are
    // run instead, and the session must still be without a restaurant afterwards.
    testsupport::drainEvents();
    EXPECT_TRUE(sessionIs(*staff, AppSessionStatus::noRestaurantSelected)) << "joining gives no access by itself";

    const auto keepRequests = owner->listen(auth::restaurantAccessRequestsStreamProvider, [](const auto &) {});
    // Waits for exactly one request, still pending, which makes it valid to take the first element
    // below.
    ASSERT_TRUE(waitUntil([&] {
        const auto requests = owner->read(auth::restaurantAccessRequestsStreamProvider);
        return requests.hasValue() && requests.value().size() == 1 && requests.value()[0].isPending();
    }));
    // A copy, so the values stay as they were at the time of the request even after the approval
    // changes the list.
    const auth::RestaurantAccessRequest request = owner->read(auth::restaurantAccessRequestsStreamProvider).value()[0];
    const QString staffUid = request.userId;
    // The approval dialog starts from what the joining account gave at sign-up.
    EXPECT_EQ(request.phone, QStringLiteral("0698765432"));
    EXPECT_EQ(request.jobTitle, QStringLiteral("Serveur"));
    // The empty name and phone mean "keep what is there", while a filled field replaces it. The
    // phone stays 0698765432 and the job goes from "Serveur" to "Chef de rang", as the profile
    // check further down shows.
    const auto approved = runTask(ownerController.approveAccessRequest({.displayName = {},
                                                                        .jobTitle = QStringLiteral("Chef de rang"),
                                                                        .phone = {},
                                                                        .role = QStringLiteral("staff"),
                                                                        .userId = staffUid}));
    EXPECT_EQ(approved, core::SettingsActionResult::success(QStringLiteral("Utilisateur ajoute au restaurant.")));

    runTask(staffDevice->auth->getIdToken(true));
    // The newcomer's session has been open since before the approval, and it has to become ready
    // with the approved role without signing in again.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*staff, AppSessionStatus::ready, QStringLiteral("staff")); }));
    const auto staffSession = staff->read(core::appSessionProvider).value();
    EXPECT_EQ(staffSession.activeRestaurantId, restaurantId);
    EXPECT_TRUE(staff->read(auth::authorizationServiceProvider).canAccessSession(staffSession));
    EXPECT_EQ(profileOf(*staff), (QStringList{"leo", "0698765432", "Chef de rang", "password"}))
        << "the job set at approval is the one shown";
    // The invite is stored under the code as it was issued, although the newcomer entered it in
    // lower case. By this point it must be marked as used.
    EXPECT_EQ(read(QStringLiteral("restaurant_invites/") + invite.inviteCode).value(QStringLiteral("status")).toString(),
              QStringLiteral("used"));
}

} // namespace
