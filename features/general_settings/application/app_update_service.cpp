/*
 * Drives an app update from a published release through download to installation, telling
 * listeners of each step. The platform object does the actual work, and this service keeps the
 * state and turns failures into an error phase with a message. Its first use starts the platform
 * once, and installRelease() waits for that. The service must be owned by a shared_ptr, because
 * its coroutines hold one to themselves while they run. After dispose() states are still stored
 * but no longer sent.
 */
#include "app_update_service.h"

#include "platform/state/async_value.h"

#include <QUrl>

namespace general_settings {

AppUpdateService::AppUpdateService(std::shared_ptr<AppUpdatePlatform> platform) : m_platform(std::move(platform)) {}

QCoro::Task<void> AppUpdateService::ensureStarted()
{
    // The result is set up before start(), which reads it. Later callers wait for the same one, so
    // a failed start is reported to them too and is not tried again.
    if (!m_started) {
        m_started.emplace();
        auto starting = start();
    }
    const core::Deferred<void> started = *m_started;
    co_await started;
}

QCoro::Task<void> AppUpdateService::start()
{
    auto self = shared_from_this();
    core::Deferred<void> started = *m_started;
    try {
        auto initializing = m_platform->initialize();
        co_await initializing;
    } catch (...) {
        started.setError(std::current_exception());
        co_return;
    }
    // The state is set before the waiting callers are released, so they find it in place.
    setState(m_state.copyWith({.supportsInstall = false, .clearMessage = true}));
    started.setValue();
}

state::Stream<AppUpdateState> AppUpdateService::watchState()
{
    // The stream holds the service weakly and does not keep it alive. After dispose() a new
    // listener gets an empty registration.
    std::weak_ptr<AppUpdateService> weak = weak_from_this();
    return state::Stream<AppUpdateState>([weak](state::StreamSink<AppUpdateState> sink) {
        const auto service = weak.lock();
        if (!service || service->m_closed)
            return docdb::ListenerRegistration();
        const quint64 id = service->m_nextListener++;
        service->m_listeners.emplace(id, sink);
        return docdb::ListenerRegistration([weak, id] {
            if (const auto alive = weak.lock())
                alive->m_listeners.erase(id);
        });
    });
}

void AppUpdateService::setState(const AppUpdateState &next)
{
    m_state = next;
    if (m_closed)
        return;
    // Iterates over a copy, since a listener may remove itself or add another while it is being
    // told.
    const auto listeners = m_listeners;
    for (const auto &[id, sink] : listeners)
        sink.add(m_state);
}

QCoro::Task<void> AppUpdateService::maybeAutoInstall(AppReleaseInfo release)
{
    auto self = shared_from_this();
    const QString id = release.normalizedReleaseId();
    // Compares with the last release tried, not with all of them: A, A, B, A leads to attempts for
    // A, B and A again.
    if (id.isEmpty() || id == m_lastAutoReleaseId)
        co_return;
    if (m_state.phase == AppUpdatePhase::downloadingFromCloud || m_state.phase == AppUpdatePhase::installing)
        co_return;
    // Noted before the attempt, so a failed release is not retried on its own. One skipped above
    // because an update was running is not noted and can be tried later.
    m_lastAutoReleaseId = id;
    auto attempt = installRelease(std::move(release));
    co_await attempt;
}

QCoro::Task<void> AppUpdateService::installRelease(AppReleaseInfo release)
{
    auto self = shared_from_this();
    // Outside the try block: a failed start goes to the caller as an exception and leaves the
    // state alone.
    auto starting = ensureStarted();
    co_await starting;
    const QString link = release.downloadUrl.value_or(QString()).trimmed();
    if (link.isEmpty()) {
        setState(m_state.copyWith({.phase = AppUpdatePhase::error,
                                   .message = QStringLiteral("Aucun lien cloud n'est configure pour cette release.")}));
        co_return;
    }
    try {
        setState(m_state.copyWith({.phase = AppUpdatePhase::downloadingFromCloud,
                                   .message = QStringLiteral("Telechargement de ") + release.targetLabel()
                                       + QStringLiteral("...")}));
        const QUrl url(link, QUrl::StrictMode);
        // The exception is caught below, so a malformed link ends in the error phase like a failed
        // download.
        if (!url.isValid())
            throw AppUpdateException(url.errorString());
        AppUpdateDownloadRequest request{
            .buildNumber = release.buildNumber,
            .fileSize = release.fileSize,
            .sha256 = release.sha256,
            .releaseId = release.normalizedReleaseId(),
            .url = url,
            .versionName = release.versionName,
        };
        auto caching = m_platform->cacheFromUrl(std::move(request));
        const AppUpdatePackage package = co_await caching;
        setState(m_state.copyWith({.phase = AppUpdatePhase::installing,
                                   .message = QStringLiteral("Lancement de l'installation de ") + package.versionLabel()
                                       + QStringLiteral("...")}));
        auto installing = m_platform->installPackage(package);
        const AppUpdateInstallResult result = co_await installing;
        setState(m_state.copyWith({.phase = AppUpdatePhase::error, .message = result.message}));
    } catch (...) {
        setState(m_state.copyWith(
            {.phase = AppUpdatePhase::error, .message = state::describeError(std::current_exception()).text}));
    }
}

QCoro::Task<void> AppUpdateService::dispose()
{
    auto self = shared_from_this();
    m_closed = true;
    // The map is emptied before the sinks are closed, so a registration removed in response does
    // not alter the one being walked. m_closed is set earlier to keep new listeners out.
    const auto listeners = std::exchange(m_listeners, {});
    for (const auto &[id, sink] : listeners)
        sink.close();
    auto disposing = m_platform->dispose();
    co_await disposing;
}

} // namespace general_settings
