/*
 * Connects the order page's print port to the printing feature: production tickets, suite claims
 * and receipts go to the room print service, while retries, immediate printing of scheduled jobs
 * and their cancellation go to the job queue. The class adds no rules or error handling of its
 * own; results and failures reach the caller through the task it gets back. Other code obtains it
 * through the provider at the end.
 */
#include "order_print_port.h"

#include "features/printing/application/printer_job_queue_providers.h"
#include "features/printing/application/printer_job_queue_service.h"
#include "features/printing/application/room_print_service_providers.h"
#include "platform/state/provider_container.h"

namespace orders {

namespace {

class PrintingCorePort final : public OrderPrintPort {
public:
    PrintingCorePort(std::shared_ptr<printing::RoomPrintService> service,
                     std::shared_ptr<printing::PrinterJobQueueService> queue)
        : m_service(std::move(service)), m_queue(std::move(queue))
    {
    }

    // Not a coroutine: it hands back the service's own task, as the methods below do, so no frame
    // of this class has to live across a suspension.
    QCoro::Task<printing::RoomPrintRoleResult> printKitchenOrBar(QList<RoomOrderLine> lines, catalog::PrinterRole role,
                                                                 RoomTableState session,
                                                                 std::optional<printing::Instant> scheduledAt) override
    {
        return m_service->printKitchenOrBar(std::move(lines), role, std::move(session), scheduledAt);
    }
    // The schedule comes before the session here but after it in printKitchenOrBar(); keep the two
    // orders apart when changing a call.
    QCoro::Task<printing::RoomPrintBatchResult> printAllPending(QList<RoomOrderLine> lines,
                                                                std::optional<printing::Instant> scheduledAt,
                                                                RoomTableState session) override
    {
        return m_service->printAllPending(std::move(lines), scheduledAt, std::move(session));
    }
    QCoro::Task<printing::RoomPrintRoleResult> printSuiteClaim(RoomTableState session) override
    {
        return m_service->printSuiteClaim(std::move(session));
    }
    QCoro::Task<QString> printCashReceipt(RoomTableState session, bool asDuplicateCopy) override
    {
        return m_service->printCashReceipt(std::move(session), asDuplicateCopy);
    }
    QCoro::Task<printing::RoomPrintBatchResult> replaceScheduledProductionPrints(
        QList<printing::PrinterQueuedJob> scheduledJobs, RoomTableState session) override
    {
        return m_service->replaceScheduledProductionPrints(std::move(scheduledJobs), std::move(session));
    }
    // Works on one job by its id, unlike the two queue calls below, which take a table id.
    QCoro::Task<printing::PrinterConnectionTestResult> retryJob(QString jobId) override
    {
        return m_queue->retryJob(std::move(jobId));
    }
    QCoro::Task<printing::PrinterConnectionTestResult> printScheduledJobsNowForTable(QString tableId) override
    {
        return m_queue->printScheduledJobsNowForTable(std::move(tableId));
    }
    QCoro::Task<int> cancelScheduledJobsForTable(QString tableId) override
    {
        return m_queue->cancelScheduledJobsForTable(std::move(tableId));
    }

private:
    // Shared ownership keeps both services alive as long as the port.
    std::shared_ptr<printing::RoomPrintService> m_service;
    std::shared_ptr<printing::PrinterJobQueueService> m_queue;
};

} // namespace

// Builds the port from the providers of the two services and exposes it by its interface, so
// callers do not depend on the concrete class.
const state::Provider<std::shared_ptr<OrderPrintPort>> orderPrintPortProvider(
    QStringLiteral("orderPrintPortProvider"), [](state::Ref &ref) -> std::shared_ptr<OrderPrintPort> {
        return std::make_shared<PrintingCorePort>(ref.watch(printing::roomPrintServiceProvider),
                                                  ref.watch(printing::printerJobQueueServiceProvider));
    });

} // namespace orders
