/*
 * Puts one simulated device behind the providers the gates read, so a test can run a gate model
 * without the application. GateDevice overrides the store, auth, clock, timers, local storage and
 * session in a container and offers a scope over it. The session is a stream: a new listener first
 * gets the current session, and change() then sends later ones to the listeners registered so far.
 */
#pragma once

#include "tests/core/session/access_fixture.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"

#include <memory>
#include <vector>

namespace testsupport {

// A session provider that tests move on by hand.
struct SessionSource {
    core::AppSession current;
    std::shared_ptr<std::vector<state::StreamSink<core::AppSession>>> sinks =
        std::make_shared<std::vector<state::StreamSink<core::AppSession>>>();

    void change(const core::AppSession &session)
    {
        // Stored before the sinks are told, so a stream opened later also starts from this
        // session.
        current = session;
        for (const auto &sink : *sinks)
            sink.add(session);
    }
};

// A blank restaurantId gives a session that is ready by status but has no restaurant to work in.
inline core::AppSession readySession(const QString &uid, const QString &restaurantId = QStringLiteral("r1"))
{
    core::AppSession session;
    session.status = core::AppSessionStatus::ready;
    session.uid = uid;
    session.email = QStringLiteral("lou@example.fr");
    session.displayName = QStringLiteral("Lou");
    session.activeRestaurantId = restaurantId;
    session.role = QStringLiteral("admin");
    session.isActive = true;
    return session;
}

// The application's providers on one device, as the gates see them.
struct GateDevice {
    std::shared_ptr<Device> device;
    std::unique_ptr<state::ProviderContainer> container = std::make_unique<state::ProviderContainer>();
    std::unique_ptr<view_model::ProviderScope> scope = std::make_unique<view_model::ProviderScope>(*container);
    SessionSource session;

    // store: the device's own connection to the database (transactions need the real store).
    GateDevice(std::shared_ptr<Device> installed, std::shared_ptr<docdb::DocumentStore> store,
               const core::AppSession &initial)
        : device(std::move(installed))
    {
        session.current = initial;
        container->overrideWithValue(core::documentStoreProvider, std::move(store));
        container->overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(device->auth));
        // The same clock object tells the time and makes the timers, so one advance() moves both.
        container->overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(device->clock));
        container->overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(device->clock));
        container->overrideWithValue(core::keyValueStoreProvider,
                                     std::shared_ptr<kvstore::KeyValueStore>(device->local));
        // source points into this GateDevice, which must therefore stay at its address; the tests
        // hold it by unique_ptr. The sinks are shared, so the callbacks keep them alive.
        const auto sinks = session.sinks;
        const auto *source = &session;
        container->overrideWith(core::appSessionProvider, [sinks, source](state::Ref &) {
            return state::Stream<core::AppSession>([sinks, source](state::StreamSink<core::AppSession> sink) {
                sinks->push_back(sink);
                sink.add(source->current);
                return docdb::ListenerRegistration();
            });
        });
    }
};

} // namespace testsupport
