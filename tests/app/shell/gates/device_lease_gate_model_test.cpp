/*
 * Runs the lease gate against a SQLite file that several simulated devices share, so that taking
 * over, renewing and releasing a lease go through the store. A test makes a device, puts a gate on
 * its scope, waits for a page, and then reads the lease document through the fixture's own store
 * to check what was written. A device learns that another took the account by watching that
 * document or at its next renewal. Leases are timed by each device's clock, which the tests move
 * by hand.
 */
#include "app/shell/gates/device_lease_gate_model.h"

#include "gate_fixture.h"

using gates::DeviceLeaseGateModel;
using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// One document per restaurant and user, not per device: that is why two devices on u1 compete for
// it. It matches readySession("u1") with its default restaurant r1.
const QString leasePath = QStringLiteral("restaurants/r1/user_device_sessions/u1");

class DeviceLeaseGateTest : public testsupport::AccessTest {
protected:
    // Each device has its own connection to the shared database file.
    std::unique_ptr<testsupport::GateDevice> device(const core::AppSession &session = testsupport::readySession("u1"))
    {
        auto store = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orvanel.sqlite")));
        auto installed = newDevice();
        installed->clock->advance(std::chrono::microseconds(m_devices)); // distinct run ids
        return std::make_unique<testsupport::GateDevice>(installed, store, session);
    }

    // setScope starts the check. The gate works with the scope of the device passed in, so that
    // device must outlive it; the tests declare the device first.
    static std::unique_ptr<DeviceLeaseGateModel> gateOn(testsupport::GateDevice &device)
    {
        auto gate = std::make_unique<DeviceLeaseGateModel>();
        gate->setScope(device.scope.get());
        return gate;
    }

    // Reads the document afresh on each call, so a wait that calls it sees later writes.
    std::optional<core::UserDeviceSessionLease> lease(const QString &path = leasePath)
    {
        return core::UserDeviceSessionLease::fromSnapshot(runTask(m_database->getDocument(path)));
    }

    static bool shows(const DeviceLeaseGateModel &gate, DeviceLeaseGateModel::Page page)
    {
        return waitUntil([&] { return gate.page() == page; });
    }
};

} // namespace

TEST_F(DeviceLeaseGateTest, TheLastDeviceOpenedTakesTheAccountAndRetryTakesItBack)
{
    auto tablet = device();
    // The check may end before the gate is handed back: its first state is read as it is announced.
    auto tabletGate = std::make_unique<DeviceLeaseGateModel>();
    // Only the first announcement is kept, since later ones find the list filled. The connection
    // comes before setScope, which may already announce Checking.
    QStringList firstState;
    QObject::connect(tabletGate.get(), &DeviceLeaseGateModel::stateChanged, [&] {
        if (firstState.isEmpty())
            firstState = {QString::number(tabletGate->page()), tabletGate->busy() ? "busy" : "idle", tabletGate->status()->title(),
                          tabletGate->status()->message(), tabletGate->status()->primaryLabel(), tabletGate->status()->secondaryLabel()};
    });
    tabletGate->setScope(tablet->scope.get());
    ASSERT_TRUE(waitUntil([&] { return !firstState.isEmpty(); }));
    EXPECT_EQ(firstState, (QStringList{QString::number(DeviceLeaseGateModel::Checking), "busy",
                                       "Verification de cet appareil",
                                       "On verifie que ce compte n est pas deja ouvert ailleurs.", "", ""}));
    ASSERT_TRUE(shows(*tabletGate, DeviceLeaseGateModel::Content));

    auto counter = device();
    auto counterGate = gateOn(*counter);
    ASSERT_TRUE(shows(*counterGate, DeviceLeaseGateModel::Content)) << "opening a device takes the account over";
    ASSERT_TRUE(shows(*tabletGate, DeviceLeaseGateModel::Blocked)) << "the watch blocks the other device";

    // By now the lease is the counter's, so the label and times the tablet shows must come from
    // the counter's document, with the times in local HH:mm.
    const auto held = lease();
    ASSERT_TRUE(held);
    EXPECT_EQ(tabletGate->currentResult()->message, "Ce compte vient d etre ouvert sur un autre appareil.");
    EXPECT_EQ(tabletGate->status()->title(), "Compte deja utilise");
    EXPECT_EQ(tabletGate->status()->message(), "Ce compte est deja actif sur un autre appareil. Ferme l autre session ou "
                                     "attends environ deux minutes, puis reessaie.");
    EXPECT_EQ(tabletGate->status()->details(),
              QStringList({"Appareil actif: " + held->deviceLabel,
                           "Derniere activite: " + held->lastSeenAt->toLocalTime().toString("HH:mm"),
                           "Expiration automatique: " + held->expiresAt->toLocalTime().toString("HH:mm")}));
    EXPECT_EQ(tabletGate->status()->primaryLabel(), "Reessayer");
    EXPECT_EQ(tabletGate->status()->secondaryLabel(), "Se deconnecter");

    tabletGate->status()->retry();
    ASSERT_TRUE(shows(*tabletGate, DeviceLeaseGateModel::Content));
    ASSERT_TRUE(shows(*counterGate, DeviceLeaseGateModel::Blocked));
    EXPECT_EQ(lease()->sessionId, tabletGate->currentResult()->sessionId);
}

TEST_F(DeviceLeaseGateTest, HeartbeatRenewsEveryThirtySecondsAndBlocksOnceAnotherDeviceHoldsTheLease)
{
    auto tablet = device();
    auto gate = gateOn(*tablet);
    ASSERT_TRUE(shows(*gate, DeviceLeaseGateModel::Content));
    // Kept to measure the renewal: the expiry lies at a fixed distance from the renewal time, so
    // 30 s on the clock must move it by 30 s.
    const QDateTime firstExpiry = *lease()->expiresAt;

    tablet->device->clock->advance(30s);
    ASSERT_TRUE(waitUntil([&] { return *lease()->expiresAt == firstExpiry.addSecs(30); }));

    // Another device's live lease: the watch or the next renewal blocks this one.
    runTask(m_database->merge(leasePath, {{QStringLiteral("deviceId"), QStringLiteral("other")},
                                          {QStringLiteral("sessionId"), QStringLiteral("UDSother")},
                                          {QStringLiteral("deviceLabel"), QStringLiteral("  ")}}));
    // The merge names three fields only, so the status and expiry written by this gate stay and
    // the lease still counts as live for the other device.
    ASSERT_TRUE(shows(*gate, DeviceLeaseGateModel::Blocked));
    // Of the three detail lines the one for the device drops out, so the last activity moves to
    // first place.
    EXPECT_EQ(gate->status()->details().size(), 2) << "a blank device label is left out";
    EXPECT_EQ(gate->status()->details().first(), "Derniere activite: " + lease()->lastSeenAt->toLocalTime().toString("HH:mm"));
}

TEST_F(DeviceLeaseGateTest, AnIncompleteSessionShowsTheUnavailablePageWithTheReason)
{
    // A restaurant id of two spaces counts as none. The session's status is still ready, so it is
    // the missing id that brings up the page.
    auto tablet = device(testsupport::readySession("u1", "  "));
    auto gate = gateOn(*tablet);
    ASSERT_TRUE(shows(*gate, DeviceLeaseGateModel::Unavailable));
    EXPECT_EQ(gate->status()->title(), "Verification impossible");
    EXPECT_EQ(gate->status()->message(), "Le serveur ne peut pas confirmer que cet appareil est autorise. Pour eviter deux caisses "
                               "avec le meme compte, l acces est bloque jusqu a la prochaine verification.");
    EXPECT_EQ(gate->status()->details(), QStringList({"Session restaurant incomplete."}));
    EXPECT_EQ(gate->status()->primaryLabel(), "Reessayer");
    EXPECT_EQ(gate->status()->secondaryLabel(), "Se deconnecter");

    tablet->session.change(testsupport::readySession("u1"));
    ASSERT_TRUE(shows(*gate, DeviceLeaseGateModel::Content));
}

TEST_F(DeviceLeaseGateTest, ASessionChangeMovesTheLeaseOnlyWhenRestaurantOrUserChanges)
{
    auto tablet = device();
    auto gate = gateOn(*tablet);
    ASSERT_TRUE(shows(*gate, DeviceLeaseGateModel::Content));

    // The padded " r1 " equals r1 for the gate, and the display name plays no part. The page is
    // read right after the change, without a wait, because a new check would show at once as
    // Checking.
    auto renamed = tablet->session.current;
    renamed.displayName = QStringLiteral("Lou B.");
    renamed.activeRestaurantId = QStringLiteral(" r1 ");
    tablet->session.change(renamed);
    EXPECT_EQ(gate->page(), DeviceLeaseGateModel::Content) << "same restaurant and user";

    tablet->session.change(testsupport::readySession("u1", "r2"));
    EXPECT_EQ(gate->page(), DeviceLeaseGateModel::Checking);
    ASSERT_TRUE(shows(*gate, DeviceLeaseGateModel::Content));
    ASSERT_TRUE(waitUntil([&] { return lease() && lease()->status == "released"; })) << "the old restaurant's lease";
    const auto moved = lease(QStringLiteral("restaurants/r2/user_device_sessions/u1"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, "active");
}

TEST_F(DeviceLeaseGateTest, SignOutReleasesTheLeaseFirstAndRemovalReleasesItToo)
{
    auto tablet = device();
    // Sign-out needs an account to end; its uid comes from the sign-up, so the lease path is built
    // from it.
    const auto user = signUp(*tablet->device, QStringLiteral("lou@example.fr"));
    tablet->session.change(testsupport::readySession(user.uid));
    const QString path = QStringLiteral("restaurants/r1/user_device_sessions/") + user.uid;
    auto gate = gateOn(*tablet);
    ASSERT_TRUE(shows(*gate, DeviceLeaseGateModel::Content));

    gate->status()->signOut();
    ASSERT_TRUE(waitUntil([&] { return !tablet->device->auth->currentUser(); }));
    // No wait here: once the user is gone, the release must already be stored.
    EXPECT_EQ(lease(path)->status, "released");

    // The released lease lets a second device in. Destroying its gate starts a release that may
    // end later, hence the wait.
    auto counter = device();
    counter->session.change(testsupport::readySession(user.uid));
    auto counterGate = gateOn(*counter);
    ASSERT_TRUE(shows(*counterGate, DeviceLeaseGateModel::Content));
    counterGate.reset();
    ASSERT_TRUE(waitUntil([&] { return lease(path)->status == "released"; })) << "a removed gate lets the account go";
}
