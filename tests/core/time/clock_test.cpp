/*
 * Pins down how FakeClock runs timers and sleeping coroutines when a test moves time by hand, then
 * checks the system timers on a real event loop. Callbacks of the fake clock run inside advance,
 * so results can be compared right after the call. A Timer handle owns its timer: dropping or
 * cancelling it keeps the callback from running.
 */
#include "support/fake_clock.h"
#include "core/time/timer_factory.h"
#include "support/run_task.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

using namespace core;
using namespace std::chrono_literals;

TEST(FakeClock, AdvancingFiresDueTimersInTimeOrder)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime));
    QStringList fired;
    auto stamp = [&](const QString &name) {
        // name is captured by value because the reference it came from is gone by the time the
        // timer fires.
        return [&, name] { fired << name + "@" + clock.now().toString("HH:mm:ss"); };
    };
    const Timer late = clock.singleShot(95s, stamp("lease"));
    const Timer renew = clock.periodic(30s, stamp("renew"));
    const Timer early = clock.singleShot(8s, stamp("creation"));
    Timer cancelled = clock.singleShot(10s, stamp("cancelled"));
    cancelled.cancel();

    // One jump of 100 s, yet now() inside a callback gives that timer's due time. renew comes
    // round at 30, 60 and 90 s, the last of them ahead of lease at 95 s.
    clock.advance(100s);
    EXPECT_EQ(fired, QStringList({"creation@12:00:08", "renew@12:00:30", "renew@12:01:00", "renew@12:01:30",
                                  "lease@12:01:35"}));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 14), QTime(12, 1, 40), Qt::LocalTime));
    EXPECT_FALSE(late.isActive());
    EXPECT_TRUE(renew.isActive());
    // renew is the one left, next due at 120 s; fired and cancelled timers do not count.
    EXPECT_EQ(clock.pendingTimers(), 1);
}

TEST(FakeClock, DroppedHandleCancelsAndTimersMayOutliveTheClock)
{
    Timer survivor;
    int fired = 0;
    {
        FakeClock clock;
        {
            const Timer dropped = clock.singleShot(1s, [&] { ++fired; });
        }
        // Due at 1 s and 2 s, which accounts for both counts below; the dropped timer adds none.
        survivor = clock.periodic(1s, [&] { ++fired; });
        clock.advance(2s);
    }
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(survivor.isActive());
    // The clock is already destroyed here, so cancelling must not reach back into it.
    survivor.cancel();
}

TEST(FakeClock, GivesMicroseconds)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(19, 5, 33, 120), Qt::LocalTime));
    // 45 µs is finer than the milliseconds of QDateTime, so it shows up in extraMicros and leaves
    // local unchanged.
    clock.advance(45us);
    const PreciseTime now = clock.preciseNow();
    EXPECT_EQ(now.local, QDateTime(QDate(2026, 3, 14), QTime(19, 5, 33, 120), Qt::LocalTime));
    EXPECT_EQ(now.extraMicros, 45);
    EXPECT_EQ(clock.utcNow(), now.local.toUTC());
}

TEST(FakeClock, SleepResumesWhenTimeComes)
{
    FakeClock clock;
    QStringList steps;
    auto retrying = [&]() -> QCoro::Task<void> {
        const std::chrono::milliseconds delays[] = {0ms, 350ms, 900ms};
        for (const auto delay : delays) {
            co_await clock.sleep(delay);
            steps << QString::number(delay.count());
        }
    };
    // The coroutine starts at once and runs to its first real wait, the 350 ms one, so "0" is
    // noted before time moves.
    auto task = retrying();
    EXPECT_EQ(steps, QStringList({"0"})) << "a zero delay does not wait";
    clock.advance(349ms);
    EXPECT_EQ(steps.size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(steps, QStringList({"0", "350"}));
    clock.advance(900ms);
    EXPECT_EQ(steps, QStringList({"0", "350", "900"}));
    EXPECT_TRUE(task.isReady());
}

TEST(SystemTimerFactory, SleepsAndFiresOnTheEventLoop)
{
    SystemTimerFactory timers;
    SystemClock clock;
    int ticks = 0;
    const Timer periodic = timers.periodic(1ms, [&] { ++ticks; });
    Timer never = timers.singleShot(1ms, [&] { ADD_FAILURE() << "cancelled timer fired"; });
    never.cancel();
    const auto before = clock.nowMicros();
    // The 20 ms wait keeps the event loop turning, which gives the periodic timer its ticks and
    // the cancelled one ample time to fail the test.
    testsupport::runTask(timers.sleep(20ms));
    EXPECT_GE(clock.nowMicros() - before, 20'000);
    EXPECT_GT(ticks, 0);
}
