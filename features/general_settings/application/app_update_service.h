#pragma once

#include "features/general_settings/application/app_update_platform.h"
#include "features/general_settings/domain/app_release_info.h"

#include "core/async/deferred.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>

namespace general_settings {

// Runs the automatic update attempt, once per release and run, and publishes its state.
class AppUpdateService : public std::enable_shared_from_this<AppUpdateService> {
public:
    explicit AppUpdateService(std::shared_ptr<AppUpdatePlatform> platform);

    // Every caller shares the one start.
    QCoro::Task<void> ensureStarted();
    const AppUpdateState &state() const { return m_state; }
    // Later states only.
    state::Stream<AppUpdateState> watchState();
    // Does nothing for the release last tried, or while an attempt downloads or installs.
    QCoro::Task<void> maybeAutoInstall(AppReleaseInfo release);
    // One attempt; every outcome becomes a state.
    QCoro::Task<void> installRelease(AppReleaseInfo release);
    QCoro::Task<void> dispose();

private:
    void setState(const AppUpdateState &next);
    QCoro::Task<void> start();

    std::shared_ptr<AppUpdatePlatform> m_platform;
    AppUpdateState m_state;
    std::optional<core::Deferred<void>> m_started;
    std::optional<QString> m_lastAutoReleaseId;
    std::map<quint64, state::StreamSink<AppUpdateState>> m_listeners;
    quint64 m_nextListener = 0;
    bool m_closed = false;
};

} // namespace general_settings
