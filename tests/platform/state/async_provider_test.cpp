/*
 * Checks how providers turn streams and coroutines into loading, data and error states, and what
 * becomes of a result that arrives after its provider was rebuilt, released or destroyed.
 * TestSource lets a test push values through its sinks, even cancelled ones, and count the live
 * subscriptions. Gate holds coroutines until the test resumes them. Listeners record each state as
 * text, so a whole sequence can be compared at once.
 */
#include "platform/docdb/cloud_error.h"
#include "platform/state/provider_container.h"
#include "test_source.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <coroutine>
#include <vector>

using namespace state;

namespace {

// Loading, data, error, as the listener saw it.
template <typename T>
QString describe(const AsyncValue<T> &value)
{
    if (value.isLoading())
        return QStringLiteral("loading");
    if (value.hasError())
        return "error " + value.errorText();
    return "data " + QVariant::fromValue(value.value()).toString();
}

// Suspends coroutines until the test opens it.
struct Gate {
    // Plain handles that the gate does not own. Each waiting coroutine must still exist when the
    // gate opens.
    std::vector<std::coroutine_handle<>> waiting;
    auto wait()
    {
        struct Awaiter {
            Gate &gate;
            // Suspends even if the gate was opened before: opening releases only those already
            // waiting.
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { gate.waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
    void open()
    {
        // The list is moved out first because a resumed coroutine may wait again, and adding to
        // the vector during the loop would invalidate its iterators.
        auto handles = std::move(waiting);
        waiting.clear();
        for (auto handle : handles)
            handle.resume();
    }
};

// The gate is taken by reference and must outlive the coroutine; the value is copied into its
// frame.
QCoro::Task<int> valueAfter(Gate &gate, int value)
{
    co_await gate.wait();
    co_return value;
}

// The exception is thrown only after the gate opens, so the provider first shows loading and then
// the error.
QCoro::Task<int> failureAfter(Gate &gate)
{
    co_await gate.wait();
    throw docdb::CloudError::store(docdb::codes::notFound, "Introuvable");
}

} // namespace

TEST(StreamProvider, GoesFromLoadingToDataToError)
{
    TestSource<int> source;
    StreamProvider<int> numbers("numbers", [&](Ref &) { return source.stream(); });
    ProviderContainer container;
    QStringList seen;
    // The last argument asks for the current state at once, which is why the record starts with
    // "loading".
    auto subscription = container.listen(numbers, [&](const AsyncValue<int> &v) { seen << describe(v); }, true);
    source.add(1);
    // An equal value is not reported again, so "data 1" appears once.
    source.add(1);
    source.add(2);
    source.addError(docdb::CloudError::store(docdb::codes::permissionDenied, "Acces refuse"));
    source.addError(docdb::CloudError::store(docdb::codes::unavailable, "Hors ligne"));

    // The screen's text is French by the error's code; the English detail is kept for the log.
    EXPECT_EQ(seen, QStringList({"loading", "data 1", "data 2", "error Acces refuse par le serveur.",
                                 "error Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete."}));
    const auto last = container.read(numbers);
    EXPECT_EQ(last.errorCode(), "unavailable");
    EXPECT_EQ(last.errorDetail(), "[cloud_firestore/unavailable] Hors ligne");
    // Asking for the value in the error state throws the original error and does not give a
    // default.
    EXPECT_THROW(last.value(), docdb::CloudError);
}

TEST(StreamProvider, ValueSentDuringSubscriptionIsTheFirstState)
{
    // The value arrives while the provider is still subscribing, so the first read already sees
    // data and not loading.
    StreamProvider<int> cached("cached", [](Ref &) { return Stream<int>::value(7); });
    // An exception from the creator becomes the provider's error state and does not escape from
    // read.
    StreamProvider<int> failing("failing", [](Ref &) -> Stream<int> { throw std::runtime_error("no store"); });
    ProviderContainer container;
    EXPECT_EQ(container.read(cached).value(), 7);
    EXPECT_EQ(container.read(failing).errorText(), "no store");
}

TEST(StreamProvider, RebuildCancelsTheOldSubscription)
{
    TestSource<int> source;
    int scopeValue = 1;
    Provider<int> scope("scope", [&](Ref &) { return scopeValue; });
    // Watching scope ties the stream to it: invalidating scope rebuilds this provider and
    // subscribes again.
    StreamProvider<int> numbers("numbers", [&](Ref &ref) {
        ref.watch(scope);
        return source.stream();
    });
    ProviderContainer container;
    QStringList seen;
    // Listened to without the final argument, so the initial loading state is not recorded. The
    // "loading" in the expected list comes from the rebuild.
    auto subscription = container.listen(numbers, [&](const AsyncValue<int> &v) { seen << describe(v); });
    source.add(1);
    scopeValue = 2;
    container.invalidate(scope);
    // The new subscription has replaced the old one and was not added to it.
    EXPECT_EQ(source.liveSubscriptions(), 1);
    source.everySink().front().add(99);  // late push on the cancelled subscription
    source.add(3);
    // The late 99 is missing: a sink from before the rebuild no longer reaches the provider.
    EXPECT_EQ(seen, QStringList({"data 1", "loading", "data 3"}));
}

// A listener that disposes the very provider whose stream is emitting, then
// pushes from stale sinks and after the container is gone: nothing may be
// touched after it was freed (the sanitizer build runs this).
TEST(StreamProvider, DisposalDuringAnEmissionIsSafe)
{
    TestSource<int> source;
    StreamProvider<int> numbers("numbers", [&](Ref &) { return source.stream(); });
    Provider<int> doubled("doubled", [&](Ref &ref) {
        const auto numbersNow = ref.watch(numbers);
        // Gives 0 while loading, so the listener is first called when the source sends 1, with 2.
        return numbersNow.hasValue() ? numbersNow.value() * 2 : 0;
    });
    QList<int> seen;
    {
        ProviderContainer container;
        // Declared before it is assigned, because the callback has to close the very subscription
        // that listen returns.
        Subscription subscription;
        subscription = container.listen(doubled, [&](const int &value) {
            seen << value;
            if (value == 2) {
                subscription.close();
                container.invalidate(numbers);
            }
        });
        source.add(1);
        EXPECT_FALSE(container.isBuilt(numbers));
        EXPECT_EQ(source.liveSubscriptions(), 0);
        // These sinks belong to the cancelled subscription. A value that got through would be
        // recorded as 10.
        for (const auto &sink : source.everySink())
            sink.add(5);
        EXPECT_EQ(container.read(doubled), 0) << "rebuilt on read, loading again";
    }
    // The read above subscribed once more, so this also pushes into a sink whose subscription
    // ended with the container.
    for (const auto &sink : source.everySink())
        sink.add(6);
    EXPECT_EQ(seen, QList<int>({2}));
}

TEST(FutureProvider, DeliversTheResultOrTheError)
{
    Gate gate;
    FutureProvider<int> answer("answer", [&](Ref &) { return valueAfter(gate, 42); });
    FutureProvider<int> failure("failure", [&](Ref &) { return failureAfter(gate); });
    FutureProvider<int> ready("ready", FutureProvider<int>::constant(5));
    ProviderContainer container;
    QStringList seen;
    auto subscription = container.listen(answer, [&](const AsyncValue<int> &v) { seen << describe(v); }, true);
    // This read starts the coroutine, so it is already waiting when the gate opens for both.
    EXPECT_TRUE(container.read(failure).isLoading());
    // A constant needs no gate and is ready on the first read.
    EXPECT_EQ(container.read(ready).value(), 5);
    gate.open();
    EXPECT_EQ(seen, QStringList({"loading", "data 42"}));
    // The shown text follows from the error's code and not from the message it was thrown with.
    EXPECT_EQ(container.read(failure).errorText(), "Document introuvable.");
}

TEST(FutureProvider, ResultAfterDisposalIsDropped)
{
    Gate gate;
    int started = 0;
    // The counter rises with each build, so the result tells which run it came from: 1, 2 or 3.
    FutureProvider<int> slow("slow", [&](Ref &) { return valueAfter(gate, ++started); });
    {
        ProviderContainer container;
        EXPECT_TRUE(container.read(slow).isLoading());
        // Disposes of the first run while it is suspended; the next read starts the second.
        container.invalidate(slow);
        EXPECT_TRUE(container.read(slow).isLoading());
        // Resumes both runs. The first ends with 1, which is dropped, and the second delivers 2.
        gate.open();
        EXPECT_EQ(container.read(slow).value(), 2) << "the first run ended after its disposal";
        container.invalidate(slow);
        EXPECT_TRUE(container.read(slow).isLoading());
    }
    gate.open();  // the third run ends after its container is gone
    EXPECT_EQ(started, 3);
    // Nothing is left waiting, so all three coroutines were resumed.
    EXPECT_TRUE(gate.waiting.empty());
}

TEST(StreamFamilyProvider, EachArgumentHasItsOwnStream)
{
    StreamFamilyProvider<int, int> squares("squares", [](Ref &, const int &n) { return Stream<int>::value(n * n); });
    ProviderContainer container;
    EXPECT_EQ(container.read(squares(3)).value(), 9);
    EXPECT_EQ(container.read(squares(4)).value(), 16);
}

// A live read a closed screen released stops; one still listened to or watched goes on.
TEST(StreamFamilyProvider, AReleasedMemberStopsItsStreamOnlyWhenNothingUsesIt)
{
    // All pages share this one source, so its count of live subscriptions covers the whole family.
    TestSource<int> source;
    StreamFamilyProvider<int, int> pages("pages", [&](Ref &, const int &) { return source.stream(); });
    Provider<int> watcher("watcher", [&](Ref &ref) { return ref.watch(pages(2)).isLoading() ? 0 : 1; });
    ProviderContainer container;

    auto listened = container.listen(pages(1), [](const AsyncValue<int> &) {});
    // Builds the watcher, which in turn subscribes to page 2. With the listener on page 1 that
    // makes two.
    container.read(watcher);
    EXPECT_EQ(source.liveSubscriptions(), 2);
    container.release(pages(1));
    container.release(pages(2));
    // Neither release had an effect: page 1 still has its listener and page 2 its watcher.
    EXPECT_EQ(source.liveSubscriptions(), 2);

    // Assigning an empty subscription ends the listening, so the release that follows can stop
    // page 1.
    listened = {};
    container.release(pages(1));
    EXPECT_EQ(source.liveSubscriptions(), 1);
    // A released member is not lost. Reading it builds it again from loading, with a new
    // subscription.
    EXPECT_TRUE(container.read(pages(1)).isLoading());
    EXPECT_EQ(source.liveSubscriptions(), 2);
}
