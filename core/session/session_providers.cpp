/*
 * Defines the chain of providers that leads from the host's document store and authentication
 * service to the active restaurant id. The session service is built from the store, the
 * authentication service and the clock; the session stream comes from that service, and the id and
 * its scope are derived from the latest session. Each step watches the one before it rather than
 * holding a copy.
 */
#include "session_providers.h"

#include "server_reach_provider.h"

#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "platform/docdb/server_reach.h"
#include "platform/state/provider_container.h"

#include <stdexcept>
#include <string>

namespace core {

namespace {

// Gives a create function that throws when it runs, so a missing override shows at the first read
// and not at start-up. `what` is kept as a bare pointer and must outlive the provider, as the
// string literals passed here do.
template <typename T>
typename state::Provider<std::shared_ptr<T>>::Create handedOverByHost(const char *what)
{
    return [what](state::Ref &) -> std::shared_ptr<T> {
        throw std::logic_error(std::string(what) + " was not given to the provider container");
    };
}

} // namespace

const state::Provider<std::shared_ptr<docdb::DocumentStore>> documentStoreProvider(
    QStringLiteral("documentStoreProvider"), handedOverByHost<docdb::DocumentStore>("The document store"));

const state::Provider<std::shared_ptr<auth::AuthService>> firebaseAuthProvider(
    QStringLiteral("firebaseAuthProvider"), handedOverByHost<auth::AuthService>("The authentication service"));

const state::Provider<std::shared_ptr<const Clock>> clockProvider(
    QStringLiteral("clockProvider"),
    [](state::Ref &) -> std::shared_ptr<const Clock> { return std::make_shared<SystemClock>(); });

const state::Provider<std::shared_ptr<TimerFactory>> timerFactoryProvider(
    QStringLiteral("timerFactoryProvider"),
    [](state::Ref &) -> std::shared_ptr<TimerFactory> { return std::make_shared<SystemTimerFactory>(); });

const state::StreamProvider<bool> serverReachProvider(QStringLiteral("serverReachProvider"), [](state::Ref &ref) {
    const auto store = ref.watch(documentStoreProvider);
    return state::Stream<bool>([store](state::StreamSink<bool> sink) {
        // Server reach is an optional second interface of the store, found by the cast; a store
        // without it takes the lines below.
        if (auto *reach = dynamic_cast<docdb::ServerReach *>(store.get()))
            return reach->listenServerReach([sink](bool reached) { sink.add(reached); });
        sink.add(true);
        // An empty registration: after the single value there is no listener to remove.
        return docdb::ListenerRegistration();
    });
});

const state::Provider<std::shared_ptr<AppSessionService>> appSessionServiceProvider(
    QStringLiteral("appSessionServiceProvider"), [](state::Ref &ref) {
        const auto auth = ref.watch(firebaseAuthProvider);
        const auto store = ref.watch(documentStoreProvider);
        const auto clock = ref.watch(clockProvider);
        return std::make_shared<AppSessionService>(auth, store, clock);
    });

const state::StreamProvider<AppSession> appSessionProvider(
    QStringLiteral("appSessionProvider"),
    [](state::Ref &ref) { return ref.watch(appSessionServiceProvider)->watchSession(); });

const state::Provider<std::optional<QString>> activeRestaurantIdProvider(
    QStringLiteral("activeRestaurantIdProvider"), [](state::Ref &ref) -> std::optional<QString> {
        const auto session = ref.watch(appSessionProvider);
        const AppSession *value = session.valueOrNull();
        if (!value)
            return std::nullopt;
        // Trimmed before the test, so an id made only of spaces counts as none.
        const QString id = value->activeRestaurantId.trimmed();
        if (id.isEmpty())
            return std::nullopt;
        return id;
    });

// Turns a missing id into an empty string. The provider above gives no empty id, so empty here
// means only that none is known.
const state::Provider<QString> activeRestaurantScopeProvider(
    QStringLiteral("activeRestaurantScopeProvider"), [](state::Ref &ref) {
        return ref.watch(activeRestaurantIdProvider).value_or(QString());
    });

} // namespace core
