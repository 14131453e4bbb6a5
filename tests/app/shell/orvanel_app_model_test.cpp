/*
 * Drives the application model and the unauthorized-account page over a fixture device and its
 * provider container. A test writes documents or overrides providers, attaches a model with
 * setScope, then checks the screen or text it settles on. Where the value comes through the
 * database or a changed provider the test polls with waitUntil; where a fixed or silent stream is
 * in place it reads at once. An override made before setScope decides the first state, while one
 * made after it has to travel to a model already attached.
 */
#include "tests/core/widgets/page_fixture.h"

#include "core/session/server_reach_provider.h"
#include "core/session/session_providers.h"
#include "features/general_settings/application/app_version_providers.h"
#include "core/widgets/view_model/provider_scope.h"
#include "app/shell/orvanel_app_model.h"
#include "app/shell/unauthorized_account_model.h"
#include "features/auth/application/auth_providers.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/french_error_texts.h"

namespace {

using general_settings::AppReleaseInfo;
using shell::OrvanelAppModel;
using testsupport::waitUntil;

class RootViewTest : public testsupport::PageTest {
protected:
    // A signed-in member of r1 with the given staff keys.
    auth::AuthUser memberOfR1(const docdb::Map &staff)
    {
        // Signing up comes first, since both documents are keyed by the new uid. The user document
        // names r1 and the staff document under r1 holds the role, so the two must agree on the
        // restaurant.
        const auto user = signUp(*device, QStringLiteral("lea@example.fr"));
        put(QStringLiteral("users/") + user.uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}});
        put(QStringLiteral("restaurants/r1/staff/") + user.uid, staff);
        return user;
    }

    // A sign-out started by a screen runs on after the session changes; the device must
    // outlive it.
    bool signOutCompleted()
    {
        // Both halves must hold: no current user in the auth layer and no key left in the session
        // box. The box is opened again at each poll, so a removal that lands late is still seen.
        return waitUntil([&] {
            const auto box = testsupport::runTask(device->local->openBox(auth::SqliteAuthService::sessionBoxName));
            return !device->auth->currentUser() && box->keys().isEmpty();
        });
    }

    // Sets the running build and the published one side by side. An empty published still gives
    // the provider a value, one that holds no release, which is not the same as a release still
    // loading.
    void overrideVersion(int running, std::optional<int> published)
    {
        // The running build goes in as text while the release holds an int, so the comparison
        // under test includes the conversion.
        container.overrideWithValue(core::packageInfoProvider,
                                    core::PackageInfo{QStringLiteral("1.0.6"), QString::number(running)});
        std::optional<AppReleaseInfo> release;
        if (published)
            release = AppReleaseInfo{.buildNumber = *published};
        container.overrideWithValue(general_settings::appReleaseInfoProvider, release);
    }

};

TEST_F(RootViewTest, GatesFollowTheSessionFromSignedOutToTheApplicationAndBack)
{
    OrvanelAppModel model;
    model.setScope(&scope);
    // These waits are ASSERTs because each gate is the starting point of the next step; going on
    // from the wrong screen would only add misleading failures.
    ASSERT_TRUE(waitUntil([&] { return model.screen() == OrvanelAppModel::Login; }));

    const auto user = signUp(*device, QStringLiteral("lea@example.fr"));
    // The account exists but has no user or staff document yet, and that alone leads to onboarding
    // rather than to the application.
    ASSERT_TRUE(waitUntil([&] { return model.screen() == OrvanelAppModel::Onboarding; }));

    put(QStringLiteral("users/") + user.uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}});
    put(QStringLiteral("restaurants/r1/staff/") + user.uid, {{QStringLiteral("role"), QStringLiteral("staff")}});
    // Asked for after both documents are written, so the token is not renewed on half of the
    // membership.
    testsupport::runTask(device->auth->getIdToken(true));
    ASSERT_TRUE(waitUntil([&] { return model.screen() == OrvanelAppModel::Application; }));
    EXPECT_EQ(model.restaurantId(), QStringLiteral("r1"));
    EXPECT_EQ(model.userId(), user.uid);

    model.signOut();
    ASSERT_TRUE(waitUntil([&] { return model.screen() == OrvanelAppModel::Login; }));
    EXPECT_TRUE(signOutCompleted());
}

TEST_F(RootViewTest, AServerOutOfReachForSomeSecondsIsShownUntilItIsBack)
{
    using namespace std::chrono_literals;
    // The store's reach as a remote store tells it.
    auto sinks = std::make_shared<std::vector<state::StreamSink<bool>>>();
    // The vector is shared by pointer between the provider's factory and the reach lambda below. A
    // stream opened later, when setScope runs, therefore lands in the same list that reach()
    // walks.
    container.overrideWith(core::serverReachProvider, [sinks](state::Ref &) {
        return state::Stream<bool>([sinks](state::StreamSink<bool> sink) {
            sinks->push_back(sink);
            sink.add(true);
            return docdb::ListenerRegistration();
        });
    });
    const auto reach = [sinks](bool reached) {
        for (const auto &sink : *sinks)
            sink.add(reached);
    };
    OrvanelAppModel model;
    model.setScope(&scope);
    EXPECT_FALSE(model.serverReach()->outOfReach());

    // The break lasts 3 s, then the server is back. The next 5 s bring the total since the break
    // to 8 s, so a timer left running from it would have fired by the last check.
    reach(false);
    device->clock->advance(3s);
    EXPECT_FALSE(model.serverReach()->outOfReach()) << "a short break shows nothing";
    reach(true);
    device->clock->advance(5s);
    EXPECT_FALSE(model.serverReach()->outOfReach());

    // A new break counts from zero: 4 s are enough here where 3 s were not, which puts the delay
    // above 3 s and at most 4 s.
    reach(false);
    device->clock->advance(4s);
    EXPECT_TRUE(model.serverReach()->outOfReach());
    device->clock->advance(60s);
    EXPECT_TRUE(model.serverReach()->outOfReach()) << "it lasts";
    // No time passes between the return and the check: the notice has a delay on the way in and
    // none on the way out.
    reach(true);
    EXPECT_FALSE(model.serverReach()->outOfReach());
}

TEST_F(RootViewTest, UpdateGateBlocksOnlyANewerPublishedBuild)
{
    memberOfR1({{QStringLiteral("role"), QStringLiteral("admin")}});
    // Build 7 runs in all four rows. No release, 0 and 7 leave the application open, and 8 is the
    // first number above it. One model serves the whole table, so the last row also shows a new
    // release reaching a model already attached.
    const std::pair<std::optional<int>, OrvanelAppModel::Screen> cases[] = {
        {std::nullopt, OrvanelAppModel::Application},
        {0, OrvanelAppModel::Application},
        {7, OrvanelAppModel::Application},
        {8, OrvanelAppModel::UpdateRequired},
    };
    OrvanelAppModel model;
    model.setScope(&scope);
    for (const auto &[published, screen] : cases) {
        overrideVersion(7, published);
        EXPECT_TRUE(waitUntil([&] { return model.screen() == screen; }))
            << "published " << published.value_or(-1) << " gave " << model.screen();
    }
}

TEST_F(RootViewTest, PublishedReleaseAboveThisBuildBlocksTheApplication)
{
    memberOfR1({{QStringLiteral("role"), QStringLiteral("staff")}});
    // The running build is 43, as the last check of the loop confirms: 44 blocks and 43, being
    // equal, does not. Both rows publish the same version name, so the build number alone makes
    // the difference.
    const std::pair<int, OrvanelAppModel::Screen> cases[] = {
        {44, OrvanelAppModel::UpdateRequired},
        {43, OrvanelAppModel::Application},
    };
    for (const auto &[published, screen] : cases) {
        put(QStringLiteral("app_release/current"),
            {{QStringLiteral("targetVersionName"), QStringLiteral("1.0.6")}, {QStringLiteral("targetBuildNumber"), published}});
        // The release is read once per run: each case is a new run.
        container.invalidate(general_settings::appReleaseInfoProvider);
        OrvanelAppModel model;
        model.setScope(&scope);
        EXPECT_TRUE(waitUntil([&] { return model.screen() == screen; }))
            << "published " << published << " gave " << model.screen();
        EXPECT_EQ(container.read(general_settings::currentAppVersionStatusProvider).buildNumber, 43);
    }
}

TEST_F(RootViewTest, RefusedSessionShowsTheUnauthorizedPageWithoutReachingTheVersionCheck)
{
    // The profile is inactive while the session built below says active. The refusal thus comes
    // from the session's sign-in provider, and the page's reason and "Non" come from the stored
    // profile.
    const auto user = memberOfR1({{QStringLiteral("role"), QStringLiteral("manager")}, {QStringLiteral("active"), false}});
    // The rules admit only known sign-in providers; the profile still comes from the database.
    core::AppSession refused;
    refused.status = core::AppSessionStatus::ready;
    refused.uid = user.uid;
    refused.activeRestaurantId = QStringLiteral("r1");
    refused.isActive = true;
    refused.providerIds = {QStringLiteral("phone")};
    container.overrideWithValue(core::appSessionProvider, refused);
    // Published 2 over running 1 would ask for an update if the version check came first, so the
    // Unauthorized screen proves the order of the gates.
    overrideVersion(1, 2);
    OrvanelAppModel model;
    model.setScope(&scope);
    ASSERT_TRUE(waitUntil([&] { return model.screen() == OrvanelAppModel::Unauthorized; }));
    // Stronger than the screen check: the version status was not even built for a refused session.
    EXPECT_FALSE(container.isBuilt(general_settings::currentAppVersionStatusProvider));

    shell::UnauthorizedAccountModel page;
    page.setScope(&scope);
    // The role can be shown only once the profile has been read from the database, so waiting for
    // it lets the lines below be checked without waits of their own.
    ASSERT_TRUE(waitUntil([&] { return page.profileRoleLine() == QStringLiteral("Role profil : manager"); }));
    EXPECT_EQ(page.reason(), QStringLiteral("Ce compte a ete desactive. Contactez un administrateur."));
    EXPECT_EQ(page.activeRestaurantLine(), QStringLiteral("Restaurant actif attendu : r1"));
    EXPECT_EQ(page.emailLine(), QStringLiteral("Email connecte : lea@example.fr"));
    EXPECT_EQ(page.uidLine(), QStringLiteral("UID connecte : ") + user.uid);
    EXPECT_EQ(page.profileRestaurantLine(), QStringLiteral("Restaurant profil : r1"));
    EXPECT_EQ(page.activeAccountLine(), QStringLiteral("Compte actif : Non"));

    page.signOut();
    EXPECT_TRUE(signOutCompleted());
}

TEST_F(RootViewTest, UnauthorizedPageCountsLoadingValuesAsAbsent)
{
    // The restaurant id is made of spaces on purpose: it has to count as missing and show "Aucun",
    // not a blank. The uid is left unset.
    core::AppSession session;
    session.status = core::AppSessionStatus::ready;
    session.activeRestaurantId = QStringLiteral("   ");
    container.overrideWithValue(core::appSessionProvider, session);
    // A stream that accepts its listener and sends nothing keeps the provider loading for the
    // whole test.
    const auto never = [](state::Ref &) {
        return state::Stream<std::optional<auth::AppUserProfile>>(
            [](auto) { return docdb::ListenerRegistration(); });
    };
    container.overrideWith(auth::currentUserProfileProvider, never);
    container.overrideWith(auth::authStateChangesProvider, [](state::Ref &) {
        return state::Stream<std::optional<auth::AuthUser>>([](auto) { return docdb::ListenerRegistration(); });
    });

    shell::UnauthorizedAccountModel page;
    page.setScope(&scope);
    // Nothing is going to arrive, so the lines are read right after setScope, without a wait.
    EXPECT_EQ(page.reason(), QStringLiteral("Aucun profil utilisateur n a ete trouve pour cette session."));
    EXPECT_EQ(page.activeRestaurantLine(), QStringLiteral("Restaurant actif attendu : Aucun"));
    EXPECT_EQ(page.emailLine(), QStringLiteral("Email connecte : Inconnu"));
    EXPECT_EQ(page.uidLine(), QStringLiteral("UID connecte : Inconnu"));
    EXPECT_EQ(page.profileRestaurantLine(), QStringLiteral("Restaurant profil : Inconnu"));
    EXPECT_EQ(page.profileRoleLine(), QStringLiteral("Role profil : Inconnu"));
    // With no profile the other profile lines read "Inconnu", but this one reads "Oui": a missing
    // profile is not shown as a disabled account.
    EXPECT_EQ(page.activeAccountLine(), QStringLiteral("Compte actif : Oui"));
}

TEST_F(RootViewTest, FailedSessionShowsItsErrorAndOffersSignOutForPermissionRefusals)
{
    // Letter case makes no difference and a space passes for the hyphen, but an underscore does
    // not: "Permission Denied" offers the sign-out and "PERMISSION_DENIED" does not.
    const std::pair<const char *, bool> cases[] = {
        {"permission-denied", true},
        {"PERMISSION_DENIED", false},
        {"PERMISSION-DENIED", true},
        {"Permission Denied", true},
        {"unavailable", false},
    };
    OrvanelAppModel model;
    model.setScope(&scope);
    for (const auto &[code, offered] : cases) {
        const docdb::CloudError error(QStringLiteral("cloud_firestore"), QString::fromLatin1(code),
                                      QStringLiteral("Lecture refusee."));
        // The error is captured by value because the factory may run after this point, when the
        // provider is next built.
        container.overrideWith(core::appSessionProvider, [error](state::Ref &) {
            return state::Stream<core::AppSession>::error(std::make_exception_ptr(error));
        });
        const QString expected = QStringLiteral("Erreur de connexion au serveur : ") + docdb::frenchErrorText(error.code());
        ASSERT_TRUE(waitUntil([&] { return model.errorText() == expected; })) << code;
        EXPECT_EQ(model.screen(), OrvanelAppModel::SessionError);
        EXPECT_EQ(model.offersSignOut(), offered) << code;
    }
}

TEST_F(RootViewTest, SessionWithoutValueYetShowsLoading)
{
    // The session stream is open but silent, so the model has neither a value nor an error to
    // show.
    container.overrideWith(core::appSessionProvider, [](state::Ref &) {
        return state::Stream<core::AppSession>([](auto) { return docdb::ListenerRegistration(); });
    });
    OrvanelAppModel model;
    model.setScope(&scope);
    EXPECT_EQ(model.screen(), OrvanelAppModel::Loading);
}

} // namespace
