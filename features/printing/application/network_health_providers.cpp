/*
 * Connects the presence service to the application's state. One provider builds the service from
 * its collaborators and the package version; the two stream providers expose its device list and
 * its local status. Both streams first watch a private startup provider, which sends the heartbeat
 * once a profile is loaded, so nothing is sent just because the service exists.
 */
#include "network_health_providers.h"

#include "features/printing/application/printer_service_providers.h"
#include "features/printing/application/printer_settings_providers.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "core/version/package_info_providers.h"
#include "features/auth/application/auth_providers.h"
#include "platform/state/provider_container.h"

namespace printing {

namespace {

// The fallback used while the package information is loading or failed; it repeats the defaults of
// the service's collaborators.
struct Version {
    QString name = QStringLiteral("1.0.6");
    int build = 12;
};

Version versionOf(const state::AsyncValue<core::PackageInfo> &package)
{
    Version version;
    if (const auto *info = package.valueOrNull()) {
        if (!info->versionName.trimmed().isEmpty())
            version.name = info->versionName.trimmed();
        // Name and build fall back separately: "15" gives 15, while a blank or "15b" fails to
        // parse and keeps 12.
        bool ok = false;
        const int build = info->buildNumber.trimmed().toInt(&ok);
        if (ok)
            version.build = build;
    }
    return version;
}

// Sends a heartbeat whenever it is built with a profile: when the presence providers
// are first listened to, and when the profile or the service changes meanwhile.
const state::Provider<bool> networkHealthStartupProvider(QStringLiteral("_networkHealthStartupProvider"),
                                                         [](state::Ref &ref) {
    const auto profile = ref.watch(auth::currentUserProfileProvider);
    const auto *loaded = profile.valueOrNull();
    // Two levels are checked: the value may not have loaded yet, or may have loaded without a
    // profile.
    if (!loaded || !loaded->has_value())
        return false;
    // Not awaited: true means that a heartbeat was asked for, not that it was written. Watching
    // the service here makes a rebuilt service receive the profile too, since it starts without
    // one.
    auto refreshing = ref.watch(networkHealthServiceProvider)->refresh(**loaded);
    return true;
});

} // namespace

const state::Provider<std::shared_ptr<NetworkHealthService>> networkHealthServiceProvider(
    QStringLiteral("networkHealthServiceProvider"), [](state::Ref &ref) {
        const Version version = versionOf(ref.watch(core::packageInfoProvider));
        auto service = std::make_shared<NetworkHealthService>(NetworkHealthService::Collaborators{
            .store = ref.watch(core::documentStoreProvider),
            .restaurantId = ref.watch(core::activeRestaurantScopeProvider),
            .deviceIds = ref.watch(core::localDeviceIdStoreProvider),
            .settings = ref.watch(printerSettingsRepositoryProvider),
            .embedded = ref.watch(embeddedPrinterServiceProvider),
            .clock = ref.watch(core::clockProvider),
            .timers = ref.watch(core::timerFactoryProvider),
            .versionName = version.name,
            .buildNumber = version.build,
        });
        // The callback shares ownership, so the service exists until its streams have been closed.
        ref.onDispose([service] { service->dispose(); });
        return service;
    });

const state::StreamProvider<QList<NetworkDevicePresence>> networkDevicesProvider(
    QStringLiteral("networkDevicesProvider"), [](state::Ref &ref) {
        // The result is unused; the watch is there to make the startup provider run for as long as
        // this stream is listened to.
        ref.watch(networkHealthStartupProvider);
        return ref.watch(networkHealthServiceProvider)->watchDevices();
    });

const state::StreamProvider<NetworkHealthLocalStatus> networkLocalStatusProvider(
    QStringLiteral("networkLocalStatusProvider"), [](state::Ref &ref) {
        ref.watch(networkHealthStartupProvider);
        return ref.watch(networkHealthServiceProvider)->watchLocalStatus();
    });

} // namespace printing
