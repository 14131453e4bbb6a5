#include "order_sync_status_providers.h"

#include "print_coordinator_providers.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "platform/state/provider_container.h"

namespace printing {

const state::StreamProvider<QList<PrintJob>> syncPrintJobsStreamProvider(
    QStringLiteral("syncPrintJobsStreamProvider"), [](state::Ref &ref) {
        const state::Stream<QList<PrintJob>> jobs = ref.watch(printCoordinatorServiceProvider)->watchJobs();
        return state::Stream<QList<PrintJob>>([jobs](state::StreamSink<QList<PrintJob>> sink) {
            return jobs.listen([sink](const QList<PrintJob> &all) { sink.add(all.mid(0, kOrderSyncJobWindow)); },
                               [sink](std::exception_ptr error) { sink.addError(error); });
        });
    });

const state::Provider<QMap<QString, OrderSyncUiStatus>> orderSyncStatusByOrderProvider(
    QStringLiteral("orderSyncStatusByOrderProvider"), [](state::Ref &ref) {
        const state::AsyncValue<QList<PrintJob>> jobs = ref.watch(syncPrintJobsStreamProvider);
        const QList<PrintJob> *list = jobs.valueOrNull();
        const Instant now{ref.watch(core::clockProvider)->nowMicros()};
        return list ? buildOrderSyncStatuses(*list, now) : QMap<QString, OrderSyncUiStatus>();
    });

const state::FamilyProvider<OrderSyncUiStatus, QString> orderSyncStatusProvider(
    QStringLiteral("orderSyncStatusProvider"), [](state::Ref &ref, const QString &orderId) {
        return ref.watch(orderSyncStatusByOrderProvider).value(orderId);
    });

} // namespace printing
