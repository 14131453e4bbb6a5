/*
 * Wires the published release and the running package version into one version status. The service
 * provider is built over the document store, the stream provider relays its current release, and
 * the status provider watches both sources, so it is worked out again when either changes.
 */
#include "app_version_providers.h"

#include "features/general_settings/data/app_version_service.h"
#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace general_settings {

const state::Provider<std::shared_ptr<AppVersionService>> appVersionServiceProvider(
    QStringLiteral("appVersionServiceProvider"),
    [](state::Ref &ref) { return std::make_shared<AppVersionService>(ref.watch(core::documentStoreProvider)); });

const state::StreamProvider<std::optional<AppReleaseInfo>> appReleaseInfoProvider(
    QStringLiteral("appReleaseInfoProvider"),
    [](state::Ref &ref) { return ref.watch(appVersionServiceProvider)->watchCurrentRelease(); });

const state::Provider<AppVersionStatus> currentAppVersionStatusProvider(
    QStringLiteral("currentAppVersionStatusProvider"), [](state::Ref &ref) {
        const auto info = ref.watch(core::packageInfoProvider);
        const auto release = ref.watch(appReleaseInfoProvider);
        // Both pointers are null while no value is available. The release value is itself
        // optional, so "not loaded" and "loaded, but no release" both reach fromPackageInfo as
        // nullopt.
        const auto *infoValue = info.valueOrNull();
        const auto *releaseValue = release.valueOrNull();
        return AppVersionStatus::fromPackageInfo(infoValue ? std::optional(*infoValue) : std::nullopt,
                                                 releaseValue ? *releaseValue : std::nullopt);
    });

} // namespace general_settings
