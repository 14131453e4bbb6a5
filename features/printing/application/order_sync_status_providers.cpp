/*
 * Turns the stream of print job changes into a list of recent jobs, then into a status for each
 * order, then into the status of one order. Each provider watches the one before it, so a job
 * change travels down the chain. The first step keeps its jobs between changes, and the later
 * steps are computed from its latest list.
 */
#include "order_sync_status_providers.h"

#include "features/printing/data/firestore_print_job_store.h"

#include "print_coordinator_providers.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "platform/state/provider_container.h"

#include <memory>

namespace printing {

const state::StreamProvider<QList<PrintJob>> syncPrintJobsStreamProvider(
    QStringLiteral("syncPrintJobsStreamProvider"), [](state::Ref &ref) {
        // Kept from the jobs that change: a busy day's jobs are not decoded and sorted again
        // at each change of one of them.
        const auto changes = ref.watch(printCoordinatorServiceProvider)->watchJobChanges();
        return state::Stream<QList<PrintJob>>([changes](state::StreamSink<QList<PrintJob>> sink) {
            // Created inside the stream's function, so each run of it starts with an empty
            // collection. The shared pointer lets the listener keep it for as long as it listens.
            auto recent = std::make_shared<RecentPrintJobs>(kOrderSyncJobsKept);
            return changes.listen(
                [sink, recent](const FirestorePrintJobStore::JobChanges &change) {
                    // Changes and removals are applied before the list is read, so one event gives
                    // one complete list. Up to 80 jobs are shown out of the 320 kept.
                    recent->apply(change.changed, change.removedIds);
                    sink.add(recent->latest(kOrderSyncJobWindow));
                },
                [sink](std::exception_ptr error) { sink.addError(error); });
        });
    });

const state::Provider<QMap<QString, OrderSyncUiStatus>> orderSyncStatusByOrderProvider(
    QStringLiteral("orderSyncStatusByOrderProvider"), [](state::Ref &ref) {
        const state::AsyncValue<QList<PrintJob>> jobs = ref.watch(syncPrintJobsStreamProvider);
        const QList<PrintJob> *list = jobs.valueOrNull();
        const Instant now{ref.watch(core::clockProvider)->nowMicros()};
        // Without a job list the map is empty rather than an error, so readers need not handle
        // loading or failure.
        return list ? buildOrderSyncStatuses(*list, now) : QMap<QString, OrderSyncUiStatus>();
    });

const state::FamilyProvider<OrderSyncUiStatus, QString> orderSyncStatusProvider(
    QStringLiteral("orderSyncStatusProvider"), [](state::Ref &ref, const QString &orderId) {
        // An order absent from the map gets a default status.
        return ref.watch(orderSyncStatusByOrderProvider).value(orderId);
    });

} // namespace printing
