/*
 * Checks the work that starts once the application is on screen: the print queue 1.2 s after the
 * first frame, push messaging after 4.5 s, and the keep-awake switch that follows the application
 * state from creation to disposal. A fake clock drives the delays, while fakes behind the
 * providers record queue starts, messaging subscriptions and accepted switches. A test builds a
 * bootstrap, announces the first frame, advances the clock and reads the records.
 */
#include "app/shell/gates/lifecycle_bootstrap_model.h"

#include "core/notifications/notification_providers.h"
#include "app/shell/gates/print_queue_hooks.h"
#include "gate_fixture.h"
#include "platform/keepawake/keep_awake_provider.h"
#include "tests/core/notifications/fake_push_messaging.h"

#include <stdexcept>

using gates::LifecycleBootstrapModel;
using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Records each switch; fails the next ones on demand.
class RecordingKeepAwake final : public keepawake::KeepAwake {
public:
    // Holds only the switches that went through; a refused one leaves no entry.
    QList<bool> switches;
    int failures = 0;

    QCoro::Task<void> toggle(bool enable) override
    {
        // The exception is thrown inside the coroutine, so it is kept in the task and reaches
        // whoever awaits it, not the code that merely calls toggle().
        if (failures > 0) {
            --failures;
            throw std::runtime_error("refused");
        }
        switches << enable;
        co_return;
    }
};

class LifecycleBootstrapTest : public testsupport::AccessTest {
protected:
    void SetUp() override
    {
        AccessTest::SetUp();
        device = std::make_unique<testsupport::GateDevice>(newDevice(), m_database, testsupport::readySession("u1"));
        auto &providers = *device->container;
        providers.overrideWithValue(keepawake::keepAwakeProvider, std::shared_ptr<keepawake::KeepAwake>(keepAwake));
        providers.overrideWithValue(notifications::pushMessagingProvider,
                                    std::shared_ptr<notifications::PushMessaging>(messaging));
        // printersConfigured is read each time the provider is computed, so a running bootstrap
        // sees a later change only after the provider is invalidated.
        providers.overrideWith(gates::printerJobQueueShouldBootstrapProvider,
                               [this](state::Ref &) { return answer(printersConfigured); });
        providers.overrideWith(gates::printerJobQueueBootstrapProvider, [this](state::Ref &) {
            ++printQueueStarts;
            return true;
        });
    }

    static QCoro::Task<bool> answer(bool value) { co_return value; }

    std::unique_ptr<LifecycleBootstrapModel> bootstrap(const QString &restaurantId = QStringLiteral("r1"))
    {
        auto made = std::make_unique<LifecycleBootstrapModel>();
        made->setRestaurantId(restaurantId);
        made->setUserId(QStringLiteral("u1"));
        // The scope comes last, so that the restaurant and user are known when the bootstrap
        // starts to work.
        made->setScope(device->scope.get());
        return made;
    }

    void advance(std::chrono::milliseconds by)
    {
        // Due timers may leave work in the event loop; it is run here so the counters can be read
        // right after.
        device->device->clock->advance(by);
        QCoreApplication::processEvents();
    }

    bool tokenRegistered(const QString &restaurantId = QStringLiteral("r1"))
    {
        return exists(QStringLiteral("restaurants/%1/staff_devices/tok-1").arg(restaurantId));
    }

    std::unique_ptr<testsupport::GateDevice> device;
    std::shared_ptr<RecordingKeepAwake> keepAwake = std::make_shared<RecordingKeepAwake>();
    std::shared_ptr<testsupport::FakePushMessaging> messaging = std::make_shared<testsupport::FakePushMessaging>();
    bool printersConfigured = true;
    int printQueueStarts = 0;
};

} // namespace

TEST_F(LifecycleBootstrapTest, PrintQueueAfterOnePointTwoSecondsAndPushAfterFourPointFiveOnce)
{
    auto model = bootstrap();
    advance(10s);
    EXPECT_EQ(printQueueStarts, 0) << "nothing before the first frame";

    model->firstFrameShown();
    // The second call must not schedule again. From the frame on: 1199 + 1 = 1200 ms for the
    // queue, then 3299 + 1 more = 4500 ms for push.
    model->firstFrameShown();
    advance(1199ms);
    EXPECT_EQ(printQueueStarts, 0);
    advance(1ms);
    EXPECT_EQ(printQueueStarts, 1);

    advance(3299ms);
    EXPECT_TRUE(messaging->refreshSinks.empty()) << "push waits 4.5 s";
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return model->pushInitialized(); }));
    EXPECT_TRUE(tokenRegistered());
    EXPECT_EQ(messaging->refreshSinks.size(), 1u);

    advance(60s);
    EXPECT_EQ(printQueueStarts, 1);
    EXPECT_EQ(messaging->refreshSinks.size(), 1u) << "scheduled once per bootstrap";
}

TEST_F(LifecycleBootstrapTest, NoPrintersNoQueueAndADisposedBootstrapStartsNothing)
{
    printersConfigured = false;
    auto model = bootstrap();
    model->firstFrameShown();
    advance(5s);
    EXPECT_EQ(printQueueStarts, 0);

    printersConfigured = true;
    auto brief = bootstrap();
    brief->firstFrameShown();
    advance(1s);
    // Dropped 1 s after its frame, 0.2 s before the queue is due; the 10 s that follow must start
    // nothing.
    brief.reset();
    model.reset();
    advance(10s);
    EXPECT_EQ(printQueueStarts, 0);
    EXPECT_EQ(keepAwake->switches.last(), false) << "disposal lets the screen go";
}

TEST_F(LifecycleBootstrapTest, ARoleMadeUsableLaterStartsTheQueue)
{
    printersConfigured = false;
    auto model = bootstrap();
    model->firstFrameShown();
    // The 1.2 s have passed, so the later start comes from invalidating the provider, without a
    // new frame.
    advance(2s);
    EXPECT_EQ(printQueueStarts, 0);

    // What the printer settings do after a save.
    printersConfigured = true;
    device->container->invalidate(gates::printerJobQueueShouldBootstrapProvider);
    EXPECT_TRUE(waitUntil([&] { return printQueueStarts == 1; }));
}

TEST_F(LifecycleBootstrapTest, PushWithoutPermissionIsSwallowedAndNotRetried)
{
    // A blank restaurant id goes with a refused permission here. pushInitialized tells that the
    // attempt ended, not that a token was registered.
    messaging->permissionGranted = false;
    auto model = bootstrap(QStringLiteral("  "));
    model->firstFrameShown();
    advance(5s);
    EXPECT_TRUE(waitUntil([&] { return model->pushInitialized(); })) << "initialisation ended, silently";
    EXPECT_FALSE(tokenRegistered(QStringLiteral("ORVANEL")));

    messaging->permissionGranted = true;
    advance(60s);
    EXPECT_FALSE(tokenRegistered(QStringLiteral("ORVANEL"))) << "no retry";
}

TEST_F(LifecycleBootstrapTest, KeepAwakeFollowsTheForegroundAndRetriesAfterAFailedSwitch)
{
    auto model = bootstrap();
    EXPECT_EQ(keepAwake->switches, QList<bool>({true})) << "on at creation";

    struct Step {
        Qt::ApplicationState state;
        int failures;
        QList<bool> switches;
        bool applied;
    };
    // Each row starts from the state the last one left. The refused switch in row 4 keeps the
    // record at off, so Hidden has nothing to do in row 5, and row 6 tries again, which adds the
    // final true.
    const Step steps[] = {
        {Qt::ApplicationActive, 0, {true}, true},
        {Qt::ApplicationInactive, 0, {true, false}, false},
        {Qt::ApplicationSuspended, 0, {true, false}, false},
        {Qt::ApplicationActive, 1, {true, false}, false}, // refused: still recorded off
        {Qt::ApplicationHidden, 0, {true, false}, false}, // equal to the recorded value
        {Qt::ApplicationActive, 0, {true, false, true}, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(int(step.state));
        keepAwake->failures = step.failures;
        model->handleApplicationState(step.state);
        EXPECT_EQ(keepAwake->switches, step.switches);
        EXPECT_EQ(model->keepAwakeApplied(), step.applied);
    }
}
