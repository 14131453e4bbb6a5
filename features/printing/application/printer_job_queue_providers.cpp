/*
 * Builds the queue service from its collaborators, starts it, and exposes its job lists as
 * providers. The list providers look at the session first and reach for the service once the
 * session is ready; until then they give one empty list. The per-table list is layered: a stream
 * provider follows the service, and a plain provider reduces its state to a list.
 */
#include "printer_job_queue_providers.h"

#include "print_coordinator_providers.h"
#include "printer_service_providers.h"
#include "printer_settings_providers.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "features/orders/application/orders_data_providers.h"
#include "platform/state/provider_container.h"

#include <algorithm>

namespace printing {

namespace {

// The store is taken by value, so the coroutine's own copy keeps it alive during the fetch.
QCoro::Task<bool> anyRoleReady(std::shared_ptr<PrinterSettingsStore> repository)
{
    auto fetching = repository->fetch();
    const PrinterSettings settings = co_await fetching;
    // Both conditions must hold for the same role: one role enabled without connection details and
    // another with details but disabled give false.
    co_return std::any_of(PrinterRole::values.cbegin(), PrinterRole::values.cend(), [&settings](PrinterRole::Value role) {
        const PrinterConfig &config = settings.configFor(role);
        return config.enabled && config.hasConnectionDetails();
    });
}

} // namespace

const state::Provider<std::shared_ptr<PrinterJobQueueService>> printerJobQueueServiceProvider(
    QStringLiteral("printerJobQueueServiceProvider"), [](state::Ref &ref) {
        auto service = std::make_shared<PrinterJobQueueService>(PrinterJobQueueService::Collaborators{
            .settings = ref.watch(printerSettingsRepositoryProvider),
            .printer = ref.watch(printerServiceProvider),
            .deviceIds = ref.watch(core::localDeviceIdStoreProvider),
            .orders = ref.watch(orders::roomSessionsAccessProvider),
            .coordinator = ref.watch(printCoordinatorServiceProvider),
            .boxes = ref.watch(core::keyValueStoreProvider),
            .clock = ref.watch(core::clockProvider),
            .timers = ref.watch(core::timerFactoryProvider),
        });
        // The callback owns the service, which therefore lives until it has been disposed.
        // Dropping the task loses nothing, as dispose runs to its end without suspending.
        ref.onDispose([service] { auto disposing = service->dispose(); });
        return service;
    });

const state::Provider<bool> printerJobQueueBootstrapProvider(
    QStringLiteral("printerJobQueueBootstrapProvider"), [](state::Ref &ref) {
        const std::shared_ptr<PrinterJobQueueService> service = ref.watch(printerJobQueueServiceProvider);
        // A failed start is reported to every later use of the queue.
        auto starting = service->ensureStarted();
        // Says that the start was requested, not that it has succeeded or finished.
        return true;
    });

const state::FutureProvider<bool> printerJobQueueShouldBootstrapProvider(
    QStringLiteral("printerJobQueueShouldBootstrapProvider"),
    [](state::Ref &ref) { return anyRoleReady(ref.watch(printerSettingsRepositoryProvider)); });

const state::StreamProvider<QList<PrinterQueuedJob>> printerQueuedJobsProvider(
    QStringLiteral("printerQueuedJobsProvider"), [](state::Ref &ref) {
        // Watched, so that signing in or out swaps the stream between the live list and the empty
        // one.
        const state::AsyncValue<core::AppSession> session = ref.watch(core::appSessionProvider);
        const core::AppSession *current = session.valueOrNull();
        // The pointer is null while the session has no value, as during loading; this is treated
        // like a session that is not ready.
        if (!current || current->status != core::AppSessionStatus::ready)
            return state::Stream<QList<PrinterQueuedJob>>::value({});
        return ref.watch(printerJobQueueServiceProvider)->watchJobs();
    });

const state::StreamFamilyProvider<QList<PrinterQueuedJob>, QString> printerQueuedJobsOfTableStreamProvider(
    QStringLiteral("printerQueuedJobsOfTableStreamProvider"), [](state::Ref &ref, const QString &tableId) {
        const state::AsyncValue<core::AppSession> session = ref.watch(core::appSessionProvider);
        const core::AppSession *current = session.valueOrNull();
        if (!current || current->status != core::AppSessionStatus::ready)
            return state::Stream<QList<PrinterQueuedJob>>::value({});
        // The table id is part of the provider's key, so two tables have separate streams.
        return ref.watch(printerJobQueueServiceProvider)->watchJobsForTable(tableId);
    });

const state::FamilyProvider<QList<PrinterQueuedJob>, QString> printerQueuedJobsForTableProvider(
    QStringLiteral("printerQueuedJobsForTableProvider"), [](state::Ref &ref, const QString &tableId) {
        const state::AsyncValue<QList<PrinterQueuedJob>> jobs = ref.watch(printerQueuedJobsOfTableStreamProvider(tableId));
        const QList<PrinterQueuedJob> *list = jobs.valueOrNull();
        // The pointer refers to the local `jobs`, so the list is returned as a copy. A caller that
        // must tell loading or failure from an empty table needs the stream provider instead.
        return list ? *list : QList<PrinterQueuedJob>{};
    });

} // namespace printing
