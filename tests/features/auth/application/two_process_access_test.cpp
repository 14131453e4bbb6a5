/*
 * Tests that an open member session follows changes made by another process on the same database
 * file. The fixture prepares an administrator and a member, and a test adds the member's documents
 * and then opens her session. It next runs the access_peer program to its end and waits for the
 * session to change. That order matters, because the state before the change has to be seen first
 * for the change to prove anything.
 */
#include "support/build_paths.h"
#include "tests/core/session/access_fixture.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "platform/state/provider_container.h"

#include <QProcess>

namespace {

using core::AppSessionStatus;
using docdb::Map;
using testsupport::waitUntil;

// A member works on this program while an administrator acts from another program on
// the same database file; the member's session must follow without a restart.
class TwoProcessAccessTest : public testsupport::AccessTest {
protected:
    // The base fixture is set up first, since the devices and documents below rely on it.
    void SetUp() override
    {
        AccessTest::SetUp();
        // Used only to create the account and dropped when SetUp returns. The administrator acts
        // later from the other program, signing in there with the same e-mail and password.
        auto adminDevice = newDevice();
        adminUid = signUp(*adminDevice, adminEmail).uid;
        put(QStringLiteral("restaurants/r1"), {{QStringLiteral("name"), QStringLiteral("Le Bistro")}});
        put(QStringLiteral("users/") + adminUid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}});
        put(QStringLiteral("restaurants/r1/staff/") + adminUid,
            {{QStringLiteral("role"), QStringLiteral("admin")}, {QStringLiteral("active"), true},
             {QStringLiteral("restaurantId"), QStringLiteral("r1")}});
        // Kept as a member of the fixture, so she stays signed in on this device while the other
        // program runs.
        member = newDevice();
        memberUid = signUp(*member, QStringLiteral("serveuse@example.fr")).uid;
    }

    // The member's providers, kept alive as the shell keeps them.
    void openMemberSession()
    {
        container = std::make_unique<state::ProviderContainer>();
        container->overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(member->store));
        container->overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(member->auth));
        container->overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(member->clock));
        container->overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(member->clock));
        // Stored in the fixture and not in local variables, so the listeners outlast this function
        // and are still there when the other program writes.
        keepSession = container->listen(core::appSessionProvider, [](const auto &) {});
        keepRights = container->listen(auth::canManageCatalogProvider, [](const auto &) {});
    }

    // Compares the status alone, so a test that cares about the role or the active flag has to
    // check it separately.
    bool sessionIs(AppSessionStatus status)
    {
        const auto session = container->read(core::appSessionProvider);
        return session.hasValue() && session.value().status == status;
    }

    // Runs the administrator's program to its end.
    void runAdministrator(const QString &action)
    {
        QProcess peer;
        // Both programs open the same database file, but the other one gets its own "peer" data
        // folder for local settings. The arguments follow the order that access_peer reads them
        // in.
        peer.start(testsupport::buildPath("ACCESS_PEER_PATH"),
                   {m_dir.filePath(QStringLiteral("orvanel.sqlite")), m_dir.filePath(QStringLiteral("peer")), adminEmail,
                    password, action, QStringLiteral("r1"), memberUid});
        // Waits up to 60 seconds, longer than the 30 that QProcess allows by default.
        ASSERT_TRUE(peer.waitForFinished(60000)) << "the administrator's program did not end";
        // Checked before the exit code, which means something only if the program ended normally.
        ASSERT_EQ(peer.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    }

    static inline const QString adminEmail = QStringLiteral("patron@example.fr");
    QString adminUid;
    std::shared_ptr<testsupport::Device> member;
    QString memberUid;
    // Empty until openMemberSession has run, so sessionIs must not be called before it.
    std::unique_ptr<state::ProviderContainer> container;
    // Declared after the container: members are destroyed in reverse order, so both subscriptions
    // end before the container does.
    state::Subscription keepSession;
    state::Subscription keepRights;
};

// The loss of rights has to reach a session that is already in use, with no new sign-in and no new
// container.
TEST_F(TwoProcessAccessTest, AMemberSwitchedOffElsewhereLosesAccessInTheOpenSession)
{
    put(QStringLiteral("users/") + memberUid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")},
                                              {QStringLiteral("restaurantIds"), docdb::Array{docdb::Value("r1")}}});
    // The same content goes into the staff and staff_users documents, so the two agree before the
    // administrator changes anything.
    const Map membership{{QStringLiteral("role"), QStringLiteral("manager")},
                         {QStringLiteral("active"), true},
                         {QStringLiteral("restaurantId"), QStringLiteral("r1")}};
    put(QStringLiteral("restaurants/r1/staff/") + memberUid, membership);
    put(QStringLiteral("restaurants/r1/staff_users/") + memberUid, membership);
    openMemberSession();
    ASSERT_TRUE(waitUntil([&] { return sessionIs(AppSessionStatus::ready); }));
    // The right must really be held first; otherwise its absence at the end could simply mean that
    // it had not loaded yet.
    ASSERT_TRUE(waitUntil([&] { return container->read(auth::canManageCatalogProvider); }));

    runAdministrator(QStringLiteral("deactivate"));

    ASSERT_TRUE(waitUntil([&] { return sessionIs(AppSessionStatus::noRestaurantSelected); }));
    // The session also records that the member is inactive, beyond having no restaurant selected.
    EXPECT_FALSE(container->read(core::appSessionProvider).value().isActive);
    EXPECT_TRUE(waitUntil([&] { return !container->read(auth::canManageCatalogProvider); }))
        << "the catalog still lets her write";
}

TEST_F(TwoProcessAccessTest, ANewcomerApprovedElsewhereEntersTheOpenSession)
{
    // Only the request is prepared. The membership and the role have to come from the approval in
    // the other program.
    put(QStringLiteral("restaurants/r1/access_requests/") + memberUid,
        {{QStringLiteral("userId"), memberUid},
         {QStringLiteral("restaurantId"), QStringLiteral("r1")},
         {QStringLiteral("email"), QStringLiteral("serveuse@example.fr")},
         {QStringLiteral("displayName"), QStringLiteral("Lea")},
         {QStringLiteral("status"), QStringLiteral("pending")}});
    openMemberSession();
    // A pending request gives no access, which also fixes the starting point for the change below.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(AppSessionStatus::noRestaurantSelected); }));

    runAdministrator(QStringLiteral("approve"));

    ASSERT_TRUE(waitUntil([&] { return sessionIs(AppSessionStatus::ready); }));
    const auto session = container->read(core::appSessionProvider).value();
    EXPECT_EQ(session.activeRestaurantId, QStringLiteral("r1"));
    // The request names no role; this is the one the other program passes when it approves.
    EXPECT_EQ(session.role, QStringLiteral("manager"));
}

} // namespace
