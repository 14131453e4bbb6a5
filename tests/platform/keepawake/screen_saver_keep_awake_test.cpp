/*
 * Runs the keep-awake facility against a fake screen saver on a D-Bus daemon started for each
 * test. The fixture starts the daemon, reads its address and connects a client; a test that wants
 * the service then calls startScreenSaver, which puts the fake on the bus through a second
 * connection. The fake logs its calls in order, and the tests compare that log after running the
 * toggle tasks. When dbus-daemon isn't installed, the fixture's tests are skipped.
 */
#include "platform/keepawake/screen_saver_keep_awake.h"

#include "support/run_task.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace keepawake;
using testsupport::runTask;

namespace {

// Stands in for the desktop's screen saver on a private bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;
    // Incremented before it is returned, so the first cookie handed out is 42.
    uint nextCookie = 41;

public slots:
    uint Inhibit(const QString &applicationName, const QString &reason)
    {
        // Only whether a reason was given is logged, so its wording can change without breaking
        // the tests.
        calls << QStringLiteral("Inhibit %1 (%2)").arg(applicationName, reason.isEmpty() ? "-" : "reason");
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// A session bus of our own, so that the test never touches the desktop's.
class PrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon.waitForStarted());
        // The daemon prints its address once it is listening, so this wait also keeps the client
        // from connecting too early.
        ASSERT_TRUE(daemon.waitForReadyRead(10000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        ASSERT_TRUE(client->isConnected()) << client->lastError().message().toStdString();
    }
    void TearDown() override
    {
        // The handle goes first because Qt keeps a named connection open while a QDBusConnection
        // still refers to it.
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("screensaver"));
        daemon.kill();
        daemon.waitForFinished();
    }

    void startScreenSaver()
    {
        QDBusConnection side = QDBusConnection::connectToBus(address, QStringLiteral("screensaver"));
        // The object is registered before the service name, so whoever sees the name can already
        // call it.
        ASSERT_TRUE(side.registerObject(ScreenSaverKeepAwake::path, &screenSaver, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(side.registerService(ScreenSaverKeepAwake::service));
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    FakeScreenSaver screenSaver;
};

} // namespace

TEST_F(PrivateBusTest, InhibitsOnceAndReleasesWithTheCookieItGot)
{
    startScreenSaver();
    const auto keepAwake = createKeepAwake(*client);
    ASSERT_TRUE(std::dynamic_pointer_cast<ScreenSaverKeepAwake>(keepAwake));

    // Repeating a state must not reach the bus: five toggles leave three calls.
    runTask(keepAwake->toggle(true));
    runTask(keepAwake->toggle(true));
    runTask(keepAwake->toggle(false));
    runTask(keepAwake->toggle(false));
    runTask(keepAwake->toggle(true));

    EXPECT_EQ(screenSaver.calls,
              QStringList({"Inhibit Orvanel POS (reason)", "UnInhibit 42", "Inhibit Orvanel POS (reason)"}));
}

TEST_F(PrivateBusTest, SwitchingOffWhileTheInhibitionIsUnderWayEndsUninhibited)
{
    startScreenSaver();
    ScreenSaverKeepAwake keepAwake(*client);

    // The switch-on task is held while the switch-off runs to its end, and only then completed.
    // The inhibition must still be released with its own cookie, 42.
    auto on = keepAwake.toggle(true);
    runTask(keepAwake.toggle(false));
    runTask(std::move(on));

    EXPECT_EQ(screenSaver.calls, QStringList({"Inhibit Orvanel POS (reason)", "UnInhibit 42"}));
}

TEST_F(PrivateBusTest, WithoutTheServiceNothingIsAskedAndNothingFails)
{
    const auto keepAwake = createKeepAwake(*client);
    EXPECT_TRUE(std::dynamic_pointer_cast<NoKeepAwake>(keepAwake));
    EXPECT_NO_THROW(runTask(keepAwake->toggle(true)));
}

TEST_F(PrivateBusTest, AnInhibitionRefusedByTheBusFailsSoThatItIsTriedAgain)
{
    // Built directly, because createKeepAwake would choose NoKeepAwake on a bus without the
    // service.
    ScreenSaverKeepAwake keepAwake(*client); // no screen saver on this bus
    EXPECT_THROW(runTask(keepAwake.toggle(true)), std::runtime_error);

    startScreenSaver();
    // The same object must ask again, so the failed attempt can't have left it marked as on.
    runTask(keepAwake.toggle(true));
    EXPECT_EQ(screenSaver.calls, QStringList({"Inhibit Orvanel POS (reason)"}));
}

TEST(KeepAwakeWithoutBus, AnUnconnectedBusGivesTheSilentFacility)
{
    // Nothing listens at this path, so Qt returns an unconnected connection and no daemon is
    // needed.
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("none"));
    EXPECT_TRUE(std::dynamic_pointer_cast<NoKeepAwake>(createKeepAwake(none)));
}

#include "screen_saver_keep_awake_test.moc"
