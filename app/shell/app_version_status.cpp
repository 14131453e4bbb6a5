/*
 * Supplies the version status read by the root view: build 1 with no release, for which
 * requiresUpdate() is false.
 */
#include "app_version_status.h"

#include "platform/state/provider_container.h"

namespace shell {

const state::Provider<AppVersionStatus> currentAppVersionStatusProvider(
    QStringLiteral("currentAppVersionStatusProvider"), [](state::Ref &) {
        return AppVersionStatus{.buildNumber = 1, .release = std::nullopt};
    });

const state::Provider<bool> appAutoUpdateBootstrapProvider(QStringLiteral("appAutoUpdateBootstrapProvider"),
                                                           [](state::Ref &ref) {
                                                               // The value is not used; watching it ties this
                                                               // provider to the status, so a changed status
                                                               // evaluates it again.
                                                               ref.watch(currentAppVersionStatusProvider);
                                                               return false;
                                                           });

} // namespace shell
