/*
 * Implements the order side's print port by forwarding to two services. Calls that take lines, a
 * session or scheduled jobs go to the room print service; those that need only a job or table id
 * go to the print queue. The port keeps no state beyond the two shared pointers, and the provider
 * builds a new one when either service changes.
 */
#include "order_print_port.h"

#include "printer_job_queue_providers.h"
#include "printer_job_queue_service.h"
#include "room_print_service_providers.h"
#include "platform/state/provider_container.h"

namespace printing {

namespace {

// None of the methods is a coroutine: each hands back the called service's own task, so results
// and errors reach the caller unchanged. The class is hidden in this namespace, so callers know
// only the interface and a fake can replace it.
class PrintingCorePort final : public OrderPrintPort {
public:
    PrintingCorePort(std::shared_ptr<RoomPrintService> service,
                     std::shared_ptr<PrinterJobQueueService> queue)
        : m_service(std::move(service)), m_queue(std::move(queue))
    {
    }

    QCoro::Task<RoomPrintRoleResult> printKitchenOrBar(QList<orders::RoomOrderLine> lines, catalog::PrinterRole role,
                                                                 orders::RoomTableState session,
                                                                 std::optional<Instant> scheduledAt) override
    {
        // Arguments arrive by value and are moved on, so the service's task gets its own data and
        // does not depend on the caller's variables.
        return m_service->printKitchenOrBar(std::move(lines), role, std::move(session), scheduledAt);
    }
    QCoro::Task<RoomPrintBatchResult> printAllPending(QList<orders::RoomOrderLine> lines,
                                                                std::optional<Instant> scheduledAt,
                                                                orders::RoomTableState session) override
    {
        return m_service->printAllPending(std::move(lines), scheduledAt, std::move(session));
    }
    QCoro::Task<RoomPrintRoleResult> printSuiteClaim(orders::RoomTableState session) override
    {
        return m_service->printSuiteClaim(std::move(session));
    }
    QCoro::Task<QString> printCashReceipt(orders::RoomTableState session, bool asDuplicateCopy) override
    {
        return m_service->printCashReceipt(std::move(session), asDuplicateCopy);
    }
    // Takes queued jobs but goes to the room print service, not the queue, because the replacement
    // tickets also need the session.
    QCoro::Task<RoomPrintBatchResult> replaceScheduledProductionPrints(
        QList<PrinterQueuedJob> scheduledJobs, orders::RoomTableState session) override
    {
        return m_service->replaceScheduledProductionPrints(std::move(scheduledJobs), std::move(session));
    }
    QCoro::Task<PrinterConnectionTestResult> retryJob(QString jobId) override
    {
        // Queue calls carry just an id; the queue has to find the matching jobs itself.
        return m_queue->retryJob(std::move(jobId));
    }
    QCoro::Task<PrinterConnectionTestResult> printScheduledJobsNowForTable(QString tableId) override
    {
        return m_queue->printScheduledJobsNowForTable(std::move(tableId));
    }
    QCoro::Task<int> cancelScheduledJobsForTable(QString tableId) override
    {
        return m_queue->cancelScheduledJobsForTable(std::move(tableId));
    }

private:
    // Shared ownership keeps both services alive for as long as the port is held, even after their
    // providers have moved on to new ones.
    std::shared_ptr<RoomPrintService> m_service;
    std::shared_ptr<PrinterJobQueueService> m_queue;
};

} // namespace

// The only way to get the concrete port, usable without the provider container.
std::shared_ptr<OrderPrintPort> makeOrderPrintPort(std::shared_ptr<RoomPrintService> service,
                                                   std::shared_ptr<PrinterJobQueueService> queue)
{
    return std::make_shared<PrintingCorePort>(std::move(service), std::move(queue));
}

const state::Provider<std::shared_ptr<OrderPrintPort>> orderPrintPortProvider(
    QStringLiteral("orderPrintPortProvider"), [](state::Ref &ref) -> std::shared_ptr<OrderPrintPort> {
        // Watched rather than read once, so the port does not go on forwarding to a replaced
        // service.
        return makeOrderPrintPort(ref.watch(roomPrintServiceProvider), ref.watch(printerJobQueueServiceProvider));
    });

} // namespace printing
