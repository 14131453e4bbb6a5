/*
 * Makes the update service, its states and the automatic install available as providers. The state
 * stream starts the service, sends the current state and then passes on each change. The bootstrap
 * provider joins the published release with the version status and sets off an attempt when an
 * update is required. Whichever provider is used first, they share one service through
 * appUpdateServiceProvider.
 */
#include "app_update_providers.h"

#include "features/general_settings/application/app_version_providers.h"
#include "features/general_settings/application/io_app_update_platform.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace general_settings {

namespace {

QCoro::Task<void> forwardStates(std::shared_ptr<AppUpdateService> service, state::StreamSink<AppUpdateState> sink,
                                std::shared_ptr<docdb::ListenerRegistration> later)
{
    try {
        auto starting = service->ensureStarted();
        co_await starting;
    } catch (...) {
        sink.addError(std::current_exception());
        co_return;
    }
    // The stream may have been closed during the start; listening now would leave a listener that
    // nobody removes.
    if (sink.isClosed())
        co_return;
    // The service sends new listeners nothing at first, so the current state is added by hand. No
    // wait separates this from listen(), so no change slips between them.
    sink.add(service->state());
    *later = service->watchState().listen([sink](const AppUpdateState &next) { sink.add(next); },
                                          [sink](std::exception_ptr error) { sink.addError(error); });
}

} // namespace

const state::Provider<std::shared_ptr<AppUpdateService>> appUpdateServiceProvider(
    QStringLiteral("appUpdateServiceProvider"), [](state::Ref &ref) {
        auto service = std::make_shared<AppUpdateService>(createAppUpdatePlatform(ref.watch(core::timerFactoryProvider)));
        ref.onDispose([service] { auto disposing = service->dispose(); });
        return service;
    });

const state::StreamProvider<AppUpdateState> appUpdateStateProvider(
    QStringLiteral("appUpdateStateProvider"), [](state::Ref &ref) {
        auto service = ref.watch(appUpdateServiceProvider);
        return state::Stream<AppUpdateState>([service](state::StreamSink<AppUpdateState> sink) {
            // The listener exists only after the start, but the stream needs its registration at
            // once. This shared slot is filled later and emptied through the handle returned
            // below.
            auto later = std::make_shared<docdb::ListenerRegistration>();
            auto forwarding = forwardStates(service, sink, later);
            return docdb::ListenerRegistration([later] { later->remove(); });
        });
    });

const state::Provider<bool> appAutoUpdateBootstrapProvider(
    QStringLiteral("appAutoUpdateBootstrapProvider"), [](state::Ref &ref) {
        const auto release = ref.watch(appReleaseInfoProvider);
        const AppVersionStatus status = ref.watch(currentAppVersionStatusProvider);
        const auto *published = release.valueOrNull();
        if (!published || !published->has_value() || !status.requiresUpdate())
            return false;
        // Runs again when a watched value changes; maybeAutoInstall() drops a repeat of the same
        // release. The result true means that an attempt was requested, not that it succeeded.
        auto attempt = ref.watch(appUpdateServiceProvider)->maybeAutoInstall(**published);
        return true;
    });

} // namespace general_settings
