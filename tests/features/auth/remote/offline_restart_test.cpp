#include "remote_access_fixture.h"

#include "app/shell/gates/device_lease_gate_model.h"
#include "core/device/user_device_session_service.h"
#include "core/widgets/view_model/provider_scope.h"

#include <QTemporaryDir>

namespace {

using namespace remoteflows;
using gates::DeviceLeaseGateModel;

// The devices talk to a second server process on the same database, which stops and comes
// back on its port while the first one keeps the schemas.
class OfflineRestartTest : public RemoteAccessFlowTest {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        owner.emplace();
        serveOn(QStringLiteral("127.0.0.1:0"));
        url = server->url();
    }

    void serveOn(const QString &listen)
    {
        Server::Options options;
        options.sameDatabaseAs = &*owner;
        options.extraArguments = {QStringLiteral("--listen"), listen};
        server.emplace(options);
    }
    void stopServer() { server.reset(); }
    void startServerAgain() { serveOn(QStringLiteral("127.0.0.1:%1").arg(url.port())); }

    // The application as the shell runs it on an installation: the kept account restored, the
    // session followed, and once it is ready the lease gate around the pages.
    struct RunningApp {
        std::unique_ptr<RemoteDevice> device;
        state::Subscription session;
        std::unique_ptr<view_model::ProviderScope> scope;
        std::unique_ptr<DeviceLeaseGateModel> gate;

        ~RunningApp()
        {
            gate.reset();
            scope.reset();
        }
    };

    std::unique_ptr<RunningApp> openApp(const QString &folder)
    {
        auto running = std::make_unique<RunningApp>();
        running->device = newDevice({}, folder);
        runTask(running->device->auth->restoreSession());
        running->session = followSession(*running->device);
        return running;
    }

    static void showPages(RunningApp &running)
    {
        running.scope = std::make_unique<view_model::ProviderScope>(*running.device->container);
        running.gate = std::make_unique<DeviceLeaseGateModel>();
        running.gate->setScope(running.scope.get());
    }

    static bool pagesShown(const RunningApp &running)
    {
        return waitUntil([&] { return running.gate->page() == DeviceLeaseGateModel::Content; });
    }

    std::optional<Server> owner;
};

TEST_F(OfflineRestartTest, ADeviceRestartedWhileTheServerIsAwayOpensOnItsKeptSessionAndOnlyTheServerClosesIt)
{
    auto adminDevice = newDevice();
    const auto keepAdminSession = followSession(*adminDevice);
    registerAccount(*adminDevice, QStringLiteral("Ana"), QStringLiteral("ana@bistro.fr"));
    const QString restaurantId = createRestaurant(*adminDevice, QStringLiteral("Chez Ana"));
    const QString bookingPath = QStringLiteral("restaurants/%1/reservations/offline-1").arg(restaurantId);
    QTemporaryDir staffFolder;
    QString staffUid;
    {
        auto staff = openApp(staffFolder.path());
        staffUid = addStaffMember(*adminDevice, *staff->device, QStringLiteral("Leo"), QStringLiteral("leo@bistro.fr"));
        showPages(*staff);
        ASSERT_TRUE(pagesShown(*staff));
    }

    // Restarted while the server is away: it opens on its kept account and its cache, and its
    // writes wait in its queue.
    stopServer();
    auto restarted = openApp(staffFolder.path());
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*restarted->device, AppSessionStatus::ready, QStringLiteral("staff")); }));
    showPages(*restarted);
    ASSERT_TRUE(pagesShown(*restarted)) << restarted->gate->status()->title().toStdString();
    runTask(restarted->device->store->merge(bookingPath, {{QStringLiteral("customerName"), QStringLiteral("Roux")}}));

    // The server back, the device asks for the account's lease by itself and sends its queue.
    startServerAgain();
    const QString runId = restarted->device->container->read(core::userDeviceSessionServiceProvider)->sessionId();
    const QString leasePath = QStringLiteral("restaurants/%1/user_device_sessions/%2").arg(restaurantId, staffUid);
    ASSERT_TRUE(waitUntil([&] {
        const auto result = restarted->gate->currentResult();
        return result && result->decision == core::UserDeviceSessionDecision::allowed;
    }));
    EXPECT_EQ(runTask(restarted->device->store->getDocument(leasePath, docdb::Source::Server))
                  .data.value(QStringLiteral("sessionId"))
                  .toText(),
              runId);
    ASSERT_TRUE(waitUntil([&] {
        return runTask(adminDevice->store->getDocument(bookingPath, docdb::Source::Server)).exists;
    }));
    EXPECT_EQ(restarted->gate->page(), DeviceLeaseGateModel::Content);
    restarted.reset();

    // Switched off while her device was closed: it still opens on what it knew, and the
    // server's answer closes the restaurant once it is back.
    const auto adminController = app(*adminDevice).read(auth::userManagementControllerProvider);
    ASSERT_EQ(runTask(adminController->updateUserActiveStatus(false, staffUid)).message,
              QStringLiteral("Compte désactivé."));
    stopServer();
    auto switchedOff = openApp(staffFolder.path());
    ASSERT_TRUE(
        waitUntil([&] { return sessionIs(*switchedOff->device, AppSessionStatus::ready, QStringLiteral("staff")); }));
    showPages(*switchedOff);
    ASSERT_TRUE(pagesShown(*switchedOff));
    startServerAgain();
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*switchedOff->device, AppSessionStatus::noRestaurantSelected); }));
}

} // namespace
