/*
 * Checks that a deferred result reaches each coroutine waiting for it, and that calls under one
 * key share a single running operation. Gates settled by hand hold the operations open, so each
 * test decides when a flight ends. No event loop runs: the checks rely on a settled gate resuming
 * its waiters before the next line.
 */
#include "core/async/deferred.h"
#include "core/async/single_flight.h"
#include "tests/core/async/awaited.h"

#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using core::Deferred;
using core::SingleFlight;

namespace {

// The gate is taken by value. Copies share one state, since settling the original resumes a
// coroutine that holds a copy.
QCoro::Task<int> awaitGate(Deferred<int> gate)
{
    co_return co_await gate;
}

} // namespace

TEST(Deferred, EveryWaiterGetsTheFirstSettlement)
{
    Deferred<int> gate;
    Awaited first, second;
    collect(awaitGate(gate), first);
    collect(awaitGate(gate), second);
    EXPECT_FALSE(first.done);
    EXPECT_TRUE(gate.setValue(7));
    // Only the first settlement counts: the late error is refused and the value 7 stays, also for
    // the waiter that arrives afterwards.
    EXPECT_FALSE(gate.setError(std::make_exception_ptr(std::runtime_error("late"))));
    Awaited afterwards;
    collect(awaitGate(gate), afterwards);
    for (const Awaited *outcome : {&first, &second, &afterwards}) {
        EXPECT_TRUE(outcome->done);
        EXPECT_EQ(outcome->value, 7);
    }
}

TEST(SingleFlight, CallersDuringAFlightShareItsResult)
{
    SingleFlight<QString, int> flights;
    std::vector<Deferred<int>> started;
    auto operation = [&]() {
        // One gate is added per start, so the size of the vector is the number of operations
        // started.
        started.emplace_back();
        return awaitGate(started.back());
    };

    Awaited a, b, other;
    collect(flights.run("k", operation), a);
    collect(flights.run("k", operation), b);
    collect(flights.run("other", operation), other);
    // Three calls but two starts: gate 0 serves both callers of "k", gate 1 serves "other".
    ASSERT_EQ(started.size(), 2u) << "one operation per key";
    EXPECT_TRUE(flights.isInFlight("k"));

    started[0].setValue(1);
    EXPECT_TRUE(a.done && b.done);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, 1);
    EXPECT_FALSE(flights.isInFlight("k"));
    EXPECT_FALSE(other.done);

    // After the flight has ended, a call starts a new operation.
    Awaited later;
    collect(flights.run("k", operation), later);
    ASSERT_EQ(started.size(), 3u);
    // Gate 2 is settled before gate 1 to show that flights under different keys do not wait for
    // each other.
    started[2].setValue(3);
    started[1].setValue(2);
    EXPECT_EQ(later.value, 3);
    EXPECT_EQ(other.value, 2);
}

TEST(SingleFlight, AnErrorReachesEveryWaiterAndEndsTheFlight)
{
    SingleFlight<int, int> flights;
    Deferred<int> gate;
    int calls = 0;
    auto failing = [&]() {
        ++calls;
        return awaitGate(gate);
    };
    Awaited a, b;
    collect(flights.run(1, failing), a);
    collect(flights.run(1, failing), b);
    gate.setError(std::make_exception_ptr(std::runtime_error("hors ligne")));
    EXPECT_EQ(a.error, "hors ligne");
    EXPECT_EQ(b.error, "hors ligne");
    EXPECT_EQ(calls, 1);

    Deferred<int> ready;
    // Settled before the call, so the operation finishes without suspending, and the retry shows
    // that the failed flight was not kept.
    ready.setValue(5);
    Awaited retry;
    collect(flights.run(1, [ready] { return awaitGate(ready); }), retry);
    EXPECT_EQ(retry.value, 5);

    // An operation that throws before it ever suspends.
    Awaited thrown;
    // With no co_await or co_return this lambda is an ordinary function, so the exception leaves
    // the call itself and no task is ever returned.
    collect(flights.run(2, []() -> QCoro::Task<int> { throw std::runtime_error("refus immediat"); }), thrown);
    EXPECT_EQ(thrown.error, "refus immediat");
    EXPECT_FALSE(flights.isInFlight(2));
}

// A waiter that starts the next flight as soon as it is resumed gets a new operation.
TEST(SingleFlight, AWaiterMayStartTheNextFlightFromItsContinuation)
{
    SingleFlight<int, int> flights;
    std::vector<Deferred<int>> started;
    auto operation = [&]() {
        started.emplace_back();
        return awaitGate(started.back());
    };
    Awaited second;
    auto chain = [&]() -> QCoro::Task<int> {
        const int first = co_await flights.run(1, operation);
        // Runs while the first flight is being settled. Joining that flight instead of starting
        // another would leave a single gate in started.
        collect(flights.run(1, operation), second);
        co_return first;
    };
    Awaited first;
    collect(chain(), first);
    started[0].setValue(10);
    EXPECT_EQ(first.value, 10);
    ASSERT_EQ(started.size(), 2u);
    started[1].setValue(11);
    EXPECT_EQ(second.value, 11);
}

TEST(SingleFlight, OperationsWithoutResultShareOneFlight)
{
    SingleFlight<QString, void> flights;
    Deferred<void> gate;
    int calls = 0;
    auto operation = [&]() -> QCoro::Task<void> {
        ++calls;
        // The gate is passed as a parameter, which the coroutine keeps in its frame. A capture
        // would go away with the temporary lambda while the coroutine is still suspended.
        return [](Deferred<void> d) -> QCoro::Task<void> { co_await d; }(gate);
    };
    int finished = 0;
    auto waiter = [&]() -> QCoro::Task<void> {
        co_await flights.run("sync", operation);
        ++finished;
    };
    // The returned tasks are dropped, but the coroutines go on, and finished counts them once the
    // gate is settled.
    waiter();
    waiter();
    gate.setValue();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(finished, 2);
}
