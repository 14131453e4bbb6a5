/*
 * Covers core::withTimeout using work that a Deferred holds back until the test releases it and a
 * FakeClock that decides when the limit is reached. collect starts the wrapped task and records
 * its value or error in an Awaited, which the tests read directly. If the work settles first, its
 * result or error comes through; if the clock does, a TimeoutError is recorded, and what the work
 * does later must not alter that.
 */
#include "core/async/deferred.h"
#include "support/fake_clock.h"
#include "core/time/with_timeout.h"
#include "tests/core/async/awaited.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace core;
using namespace std::chrono_literals;

namespace {

// Rethrows the stored exception, as that is how its type can be found out. A missing failure or an
// exception of another type gives false.
bool timedOut(const Awaited &outcome)
{
    try {
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
    } catch (const TimeoutError &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Work that finishes when the test says, and notes that it did.
QCoro::Task<int> work(Deferred<int> gate, std::shared_ptr<bool> finished)
{
    // An error set on the gate is thrown here, so finished is then left as it was.
    const int value = co_await gate;
    *finished = true;
    co_return value;
}

} // namespace

TEST(WithTimeout, ResultInTimeIsPassedThrough)
{
    FakeClock clock;
    Deferred<int> gate;
    auto finished = std::make_shared<bool>(false);
    Awaited outcome;
    collect(withTimeout(work(gate, finished), 8s, clock), outcome);
    clock.advance(7s);
    gate.setValue(4);
    EXPECT_EQ(outcome.value, 4);
    EXPECT_EQ(clock.pendingTimers(), 0) << "the time-out timer is cancelled";

    Awaited failed;
    Deferred<int> failing;
    collect(withTimeout(work(failing, finished), 8s, clock), failed);
    failing.setError(std::make_exception_ptr(std::runtime_error("refus")));
    EXPECT_EQ(failed.error, "refus");
    // An error from the work keeps its own type and is not turned into a time-out.
    EXPECT_FALSE(timedOut(failed));
}

// The sharp edge: the wait ends, the work goes on, and its late result is
// dropped without touching the waiter that has gone.
TEST(WithTimeout, LateWorkRunsOnAndIsIgnored)
{
    FakeClock clock;
    Deferred<int> gate;
    auto finished = std::make_shared<bool>(false);
    Awaited outcome;
    collect(withTimeout(work(gate, finished), 30s, clock, "Startup step timed out after 30s: French locale"), outcome);
    // 29,999 ms is one short of the limit, so the outcome is still open; the next millisecond
    // settles it.
    clock.advance(29'999ms);
    EXPECT_FALSE(outcome.done);
    clock.advance(1ms);
    EXPECT_TRUE(timedOut(outcome));
    EXPECT_EQ(outcome.error, "Startup step timed out after 30s: French locale");

    gate.setValue(1);
    EXPECT_TRUE(*finished);
    // The work did finish, but its 1 is not delivered: value still reads 0.
    EXPECT_EQ(outcome.value, 0);

    Awaited defaultMessage;
    Deferred<int> never;
    collect(withTimeout(work(never, finished), 8s, clock), defaultMessage);
    clock.advance(8s);
    EXPECT_EQ(defaultMessage.error, "Delai depasse apres 8000 ms");
    // A late error is dropped just as a late value is, and the time-out stays the recorded
    // failure.
    never.setError(std::make_exception_ptr(std::runtime_error("late failure")));
    EXPECT_TRUE(timedOut(defaultMessage));
}

TEST(WithTimeout, WorksForTasksWithoutResult)
{
    FakeClock clock;
    Deferred<void> gate;
    auto waitGate = [](Deferred<void> d) -> QCoro::Task<void> { co_await d; };
    // A task without a result has nothing to compare, so the wrapper returns 1 to show that
    // co_await came back without throwing.
    auto run = [&](QCoro::Task<void> task) -> QCoro::Task<int> {
        co_await withTimeout(std::move(task), 30s, clock);
        co_return 1;
    };
    Awaited inTime, late;
    collect(run(waitGate(gate)), inTime);
    gate.setValue();
    EXPECT_EQ(inTime.value, 1);

    Deferred<void> never;
    collect(run(waitGate(never)), late);
    clock.advance(30s);
    EXPECT_TRUE(timedOut(late));
    never.setValue();
}
