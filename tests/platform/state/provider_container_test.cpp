/*
 * Runs providers through a container and compares exact logs of builds, disposals and
 * notifications. The tests declare providers as locals whose create functions capture counters,
 * flags or logs by reference; changing such a local does nothing by itself, so a test then calls
 * invalidate, or pushes into a TestSource, to make the container recompute. Values travel along
 * ref.watch, and listen callbacks append to a list that is checked right after the change, which
 * works because propagation ends before the call returns. Providers and the locals their hooks use
 * are declared before the container, so they outlive its teardown.
 */
#include "platform/state/provider_container.h"
#include "platform/state/provider_watcher.h"
#include "test_source.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace state;

namespace {

struct Repository {
    QString restaurantId;
};

} // namespace

// The pattern of restaurant-scoped providers: the scope comes from the session
// stream; a session recomputed with the same restaurant keeps every service,
// another restaurant rebuilds them and disposes the old ones.
TEST(ProviderContainer, RestaurantScopedProvidersFollowTheScope)
{
    TestSource<QString> session;
    QStringList log;
    StreamProvider<QString> sessionProvider("sessionProvider", [&](Ref &) { return session.stream(); });
    // Reduces the session to a plain string so that propagation can stop here: a second "r1" gives
    // an equal scope, and nothing that watches it is rebuilt.
    Provider<QString> scopeProvider("activeRestaurantScopeProvider", [&](Ref &ref) {
        // Before the first add the stream has no value, so valueOrNull gives null and the scope is
        // empty. That is where the "build " entry without an id in the expected log comes from.
        const auto current = ref.watch(sessionProvider);
        const QString *restaurant = current.valueOrNull();
        return restaurant ? *restaurant : QString();
    });
    Provider<std::shared_ptr<Repository>> repositoryProvider("repositoryProvider", [&](Ref &ref) {
        auto repository = std::make_shared<Repository>(Repository{ref.watch(scopeProvider)});
        log << "build " + repository->restaurantId;
        // The id is copied because the hook runs long after this call has returned; log can be a
        // reference since it outlives the container.
        ref.onDispose([&log, id = repository->restaurantId] { log << "dispose " + id; });
        return repository;
    });
    Provider<QString> screenProvider("screenProvider",
                                     [&](Ref &ref) { return "screen of " + ref.watch(repositoryProvider)->restaurantId; });

    ProviderContainer container;
    QStringList seen;
    // Listening keeps the whole chain built, so a session change rebuilds it at once. The value
    // present at this moment is not reported: "screen of " is missing from seen.
    auto subscription = container.listen(screenProvider, [&](const QString &text) { seen << text; });
    session.add("r1");
    // Comparing shared pointers checks for the same object, not equal content. Holding this one
    // also keeps its address taken, so a rebuilt repository could not match by chance.
    const auto first = container.read(repositoryProvider);
    session.add("r1");
    EXPECT_EQ(container.read(repositoryProvider), first) << "an equal scope must not rebuild";
    session.add("r2");

    EXPECT_EQ(seen, QStringList({"screen of r1", "screen of r2"}));
    // The old repository is disposed before its successor is built, at both changes. There is no
    // "dispose r2" because the container is still alive here.
    EXPECT_EQ(log, QStringList({"build ", "dispose ", "build r1", "dispose r1", "build r2"}));
    EXPECT_EQ(container.read(repositoryProvider)->restaurantId, "r2");
}

// Without a listener, invalidating a dependency drops the dependant instead of recomputing it, so
// its create function waits for the next read.
TEST(ProviderContainer, UnlistenedDependantsAreDisposedAtOnceAndRebuiltOnRead)
{
    int counter = 1;
    int builds = 0;
    QStringList disposed;
    Provider<int> source("source", [&](Ref &) { return counter; });
    Provider<int> doubled("doubled", [&](Ref &ref) {
        ++builds;
        ref.onDispose([&] { disposed << "doubled"; });
        return ref.watch(source) * 2;
    });

    ProviderContainer container;
    EXPECT_EQ(container.read(doubled), 2);
    counter = 5;
    container.invalidate(source);
    EXPECT_EQ(disposed, QStringList({"doubled"}));
    EXPECT_FALSE(container.isBuilt(doubled));
    // Still one build: invalidate ran the dispose hook but not the create function. The next read
    // makes it two and gives 5 * 2 = 10.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(container.read(doubled), 10);
    EXPECT_EQ(builds, 2);
}

// Two paths from one source to one provider: its listener sees one consistent
// value per change, never a half-updated mix.
TEST(ProviderContainer, DiamondNotifiesOnceWithConsistentValues)
{
    int counter = 1;
    int bothBuilds = 0;
    Provider<int> source("source", [&](Ref &) { return counter; });
    Provider<int> plusOne("plusOne", [&](Ref &ref) { return ref.watch(source) + 1; });
    Provider<int> timesTen("timesTen", [&](Ref &ref) { return ref.watch(source) * 10; });
    Provider<QString> both("both", [&](Ref &ref) {
        ++bothBuilds;
        return QString::number(ref.watch(plusOne)) + "/" + QString::number(ref.watch(timesTen));
    });

    ProviderContainer container;
    QStringList seen;
    auto subscription = container.listen(both, [&](const QString &value) { seen << value; });
    counter = 2;
    container.invalidate(source);
    // With counter at 2 the branches give 2 + 1 and 2 * 10. Recomputing after one branch alone
    // would have put "3/10" or "2/20" in the list first.
    EXPECT_EQ(seen, QStringList({"3/20"}));
    EXPECT_EQ(bothBuilds, 2);

    // Recomputed to an equal value: nothing downstream moves.
    container.invalidate(source);
    EXPECT_EQ(seen, QStringList({"3/20"}));
    // One build came from listen and one from the change to 2; the second invalidate yields 2
    // again and stops at source.
    EXPECT_EQ(bothBuilds, 2);
}

TEST(ProviderContainer, DisposesDependantsFirstAndHooksInReverseOrder)
{
    QStringList log;
    Provider<int> base("base", [&](Ref &ref) {
        ref.onDispose([&] { log << "base first hook"; });
        // Hooks of one provider run last registered first, so a later hook can still use what an
        // earlier one will release.
        ref.onDispose([&] { log << "base second hook"; });
        return 1;
    });
    Provider<int> independent("independent", [&](Ref &ref) {
        ref.onDispose([&] { log << "independent"; });
        return 0;
    });
    Provider<int> middle("middle", [&](Ref &ref) {
        ref.onDispose([&] { log << "middle"; });
        return ref.watch(base) + 1;
    });
    Provider<int> top("top", [&](Ref &ref) {
        ref.onDispose([&] { log << "top"; });
        return ref.watch(middle) + 1;
    });
    {
        // The inner block ends the container's life while log and the providers still exist, so
        // that its teardown can be checked below.
        ProviderContainer container;
        EXPECT_EQ(container.read(base), 1);
        EXPECT_EQ(container.read(independent), 0);
        // With a listener on top, base is rebuilt at once when invalidated. It returns 1 again, so
        // middle and top stay as they are and add nothing to the log.
        auto subscription = container.listen(top, [](const int &) {});
        // Rebuilt to an equal value: base is now newer than its dependants.
        container.invalidate(base);
        EXPECT_EQ(log, QStringList({"base second hook", "base first hook"}));
        log.clear();
    }
    // Going by build age alone, base would be disposed first, since it was rebuilt last. Its
    // dependants must still go before it, because their hooks may use what they watched.
    EXPECT_EQ(log, QStringList({"top", "middle", "base second hook", "base first hook", "independent"}));
}

TEST(ProviderContainer, ListenersHearChangesOnlyAndStopWhenClosed)
{
    int counter = 1;
    Provider<int> source("source", [&](Ref &) { return counter; });
    ProviderContainer container;
    QList<int> seen;
    // The final true asks for the current value at once, which puts the 1 in seen. The next
    // invalidate gives 1 again and stays silent, 2 is heard, and 3 comes after close.
    auto subscription = container.listen(source, [&](const int &value) { seen << value; }, true);
    container.invalidate(source);
    counter = 2;
    container.invalidate(source);
    subscription.close();
    counter = 3;
    container.invalidate(source);
    EXPECT_EQ(seen, QList<int>({1, 2}));
    // Closing ends the notifications, not the provider: it can still be read and gives the new
    // value.
    EXPECT_EQ(container.read(source), 3);
}

TEST(ProviderContainer, OverridesReplaceCreateFunctions)
{
    Provider<QString> name("name", [](Ref &) { return QStringLiteral("real"); });
    Provider<QString> greeting("greeting", [&](Ref &ref) { return "hello " + ref.watch(name); });
    FamilyProvider<QString, int> labelFamily("label", [](Ref &, const int &n) { return QString::number(n); });
    // Nothing is ever added to this source, so a value read from live can only come from the
    // override.
    TestSource<int> never;
    StreamProvider<int> live("live", [&](Ref &) { return never.stream(); });

    ProviderContainer container;
    container.overrideWithValue(live, 3);
    EXPECT_EQ(container.read(live).value(), 3);
    container.overrideWithValue(name, "fake");
    // An override of a family replaces the create function for its members and still receives the
    // argument, here 7.
    container.overrideWith(labelFamily, [](Ref &, const int &n) { return "fake " + QString::number(n); });
    EXPECT_EQ(container.read(greeting), "hello fake");
    EXPECT_EQ(container.read(labelFamily(7)), "fake 7");

    // An override given after the build rebuilds the provider and its dependants.
    QStringList seen;
    // greeting must have a listener here: that makes the override of name rebuild it at once and
    // report "hello later".
    auto subscription = container.listen(greeting, [&](const QString &value) { seen << value; });
    container.overrideWith(name, [](Ref &) { return QStringLiteral("later"); });
    EXPECT_EQ(seen, QStringList({"hello later"}));

    // Overrides belong to the container they were given to. The same provider objects read through
    // another container run their own create functions.
    ProviderContainer untouched;
    EXPECT_EQ(untouched.read(greeting), "hello real");
    EXPECT_EQ(untouched.read(labelFamily(7)), "7");
}

TEST(ProviderContainer, FamilyMembersAreKeyedByArgument)
{
    int builds = 0;
    FamilyProvider<QString, QString> upper("upper", [&](Ref &, const QString &text) {
        ++builds;
        return text.toUpper();
    });
    // Calling the family twice with equal arguments must return the same provider object,
    // otherwise each read below would build anew. Three reads cost two builds, as "a" is asked for
    // twice.
    EXPECT_EQ(&upper("a"), &upper("a"));
    EXPECT_NE(&upper("a"), &upper("b"));

    ProviderContainer container;
    EXPECT_EQ(container.read(upper("a")), "A");
    EXPECT_EQ(container.read(upper("b")), "B");
    EXPECT_EQ(container.read(upper("a")), "A");
    EXPECT_EQ(builds, 2);
    // Invalidation reaches one member. Nobody listens to "a", so it is dropped, while "b" stays
    // built.
    container.invalidate(upper("a"));
    EXPECT_TRUE(container.isBuilt(upper("b")));
    EXPECT_FALSE(container.isBuilt(upper("a")));
}

TEST(ProviderContainer, CreateFailuresSurfaceOnReadUntilRebuilt)
{
    bool broken = true;
    Provider<int> a("a", [&](Ref &) -> int {
        if (broken)
            throw std::runtime_error("broken");
        return 1;
    });
    Provider<int> b("b", [&](Ref &ref) { return ref.watch(a) + 1; });

    ProviderContainer container;
    // The exception thrown in a passes through the watch in b and comes out of read with its type
    // intact.
    EXPECT_THROW(container.read(b), std::runtime_error);
    EXPECT_THROW(container.read(a), std::runtime_error);
    broken = false;
    // Invalidating a is enough for b as well: its failed build must not stick, and the next read
    // gives 1 + 1.
    container.invalidate(a);
    EXPECT_EQ(container.read(b), 2);
}

TEST(ProviderContainer, CycleIsReportedAsAnError)
{
    struct Cycle {
        // The lambdas capture this, so first can name second, which is declared after it; they run
        // at read, when both exist. A copy of the struct would still point to the original.
        Provider<int> first{"first", [this](Ref &ref) { return ref.watch(second) + 1; }};
        Provider<int> second{"second", [this](Ref &ref) { return ref.watch(first) + 1; }};
    } cycle;
    ProviderContainer container;
    // The read has to end in an exception instead of recursing between the two create functions
    // until the stack is used up.
    EXPECT_THROW(container.read(cycle.first), std::logic_error);
}

TEST(ProviderContainer, RefIsUnusableOnceItsProviderIsDisposed)
{
    std::optional<Ref> kept;
    Provider<int> other("other", [](Ref &) { return 1; });
    Provider<int> keeper("keeper", [&](Ref &ref) {
        kept = ref;
        return 0;
    });
    ProviderContainer container;
    container.read(keeper);
    // A kept Ref may read after the create function has returned. It may not watch then, as the
    // next check shows.
    EXPECT_EQ(kept->read(other), 1);
    EXPECT_THROW(kept->watch(other), std::logic_error) << "watch outside the create function";
    // keeper has no listener, so it is disposed without a rebuild. A rebuild would have replaced
    // kept with a new, active Ref.
    container.invalidate(keeper);
    EXPECT_FALSE(kept->isActive());
    EXPECT_THROW(kept->read(other), std::logic_error);
}

TEST(ProviderContainer, InvalidateSelfRebuildsFromACallback)
{
    int builds = 0;
    std::vector<Ref> refs;
    Provider<int> counter("counter", [&](Ref &ref) {
        refs.push_back(ref);
        return ++builds;
    });
    ProviderContainer container;
    QList<int> seen;
    auto subscription = container.listen(counter, [&](const int &value) { seen << value; });
    for (int i = 0; i < 2; ++i) {
        // Takes a copy, not a reference: invalidateSelf runs the create function before it
        // returns, and the push_back in there may move the vector's storage. The last entry is the
        // Ref of the current build.
        Ref latest = refs.back();
        latest.invalidateSelf();
    }
    EXPECT_EQ(seen, QList<int>({2, 3}));
}

TEST(ProviderContainer, RefListenStopsWithItsProvider)
{
    int counter = 1;
    QList<int> heard;
    Provider<int> source("source", [&](Ref &) { return counter; });
    Provider<int> auditor("auditor", [&](Ref &ref) {
        // The returned subscription is not kept; the listener lives as long as this build of
        // auditor.
        ref.listen(source, [&](const int &value) { heard << value; });
        return 0;
    });
    ProviderContainer container;
    container.read(source);
    container.read(auditor);
    counter = 2;
    container.invalidate(source);
    // Nobody listens to auditor, so this disposes it together with its listener, and the change to
    // 3 goes unheard.
    container.invalidate(auditor);
    counter = 3;
    container.invalidate(source);
    EXPECT_EQ(heard, QList<int>({2}));
}

TEST(ProviderWatcher, SignalsEachChange)
{
    int counter = 1;
    Provider<int> source("source", [&](Ref &) { return counter; });
    ProviderContainer container;
    ProviderWatcher watcher(container, source);
    QSignalSpy spy(&watcher, &ProviderWatcher::changed);
    counter = 2;
    container.invalidate(source);
    container.invalidate(source);
    // The first invalidate moves the value from 1 to 2 and signals; the second recomputes 2 and
    // does not.
    EXPECT_EQ(spy.count(), 1);
}
