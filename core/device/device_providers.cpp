/*
 * Wires the device services together: the key-value store feeds two id stores, and the session
 * service takes one of them at construction with the document store and the clock, the other just
 * after. The first two providers are placeholders for what the host supplies, and they differ when
 * nothing was supplied: one throws, the other yields null.
 */
#include "device_providers.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

#include <stdexcept>

namespace core {

const state::Provider<std::shared_ptr<kvstore::KeyValueStore>> keyValueStoreProvider(
    QStringLiteral("keyValueStoreProvider"), [](state::Ref &) -> std::shared_ptr<kvstore::KeyValueStore> {
        throw std::logic_error("The local key-value store was not given to the provider container");
    });

// Null is an ordinary value here, so a reader has to test the pointer before using it.
const state::Provider<plugins::UrlLauncherPlugin *> urlLauncherProvider(
    QStringLiteral("urlLauncherProvider"), [](state::Ref &) -> plugins::UrlLauncherPlugin * { return nullptr; });

const state::Provider<std::shared_ptr<LocalDeviceIdStore>> localDeviceIdStoreProvider(
    QStringLiteral("localDeviceIdStoreProvider"),
    [](state::Ref &ref) { return std::make_shared<LocalDeviceIdStore>(ref.watch(keyValueStoreProvider)); });

const state::Provider<std::shared_ptr<UserDeviceIdentityStore>> userDeviceIdentityStoreProvider(
    QStringLiteral("userDeviceIdentityStoreProvider"),
    [](state::Ref &ref) { return std::make_shared<UserDeviceIdentityStore>(ref.watch(keyValueStoreProvider)); });

const state::Provider<std::shared_ptr<UserDeviceSessionService>> userDeviceSessionServiceProvider(
    QStringLiteral("userDeviceSessionServiceProvider"), [](state::Ref &ref) {
        auto service = std::make_shared<UserDeviceSessionService>(ref.watch(documentStoreProvider),
                                                                  ref.watch(userDeviceIdentityStoreProvider),
                                                                  ref.watch(clockProvider));
        // Given before the service is handed out, so that even the first lease can carry the
        // installation's name.
        service->setInstallationIds(ref.watch(localDeviceIdStoreProvider));
        return service;
    });

} // namespace core
