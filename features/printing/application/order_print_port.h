#pragma once

#include "features/printing/application/room_print_service.h"
#include "features/printing/domain/printer_connection_test_result.h"
#include "features/printing/domain/printer_queued_job.h"
#include "platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace printing {

// The session's tickets and its jobs in the device's queue, as the order production
// service drives them. The program prints through the room print service, which marks
// the lines of confirmed tickets as sent, and the queue; tests hand in a fake.
class OrderPrintPort {
public:
    virtual ~OrderPrintPort() = default;

    virtual QCoro::Task<RoomPrintRoleResult> printKitchenOrBar(QList<orders::RoomOrderLine> lines,
                                                                         catalog::PrinterRole role,
                                                                         orders::RoomTableState session,
                                                                         std::optional<Instant> scheduledAt) = 0;
    virtual QCoro::Task<RoomPrintBatchResult> printAllPending(QList<orders::RoomOrderLine> lines,
                                                                        std::optional<Instant> scheduledAt,
                                                                        orders::RoomTableState session) = 0;
    virtual QCoro::Task<RoomPrintRoleResult> printSuiteClaim(orders::RoomTableState session) = 0;
    virtual QCoro::Task<QString> printCashReceipt(orders::RoomTableState session, bool asDuplicateCopy) = 0;
    virtual QCoro::Task<RoomPrintBatchResult> replaceScheduledProductionPrints(
        QList<PrinterQueuedJob> scheduledJobs, orders::RoomTableState session) = 0;
    virtual QCoro::Task<PrinterConnectionTestResult> retryJob(QString jobId) = 0;
    virtual QCoro::Task<PrinterConnectionTestResult> printScheduledJobsNowForTable(QString tableId) = 0;
    virtual QCoro::Task<int> cancelScheduledJobsForTable(QString tableId) = 0;
};

// The room print service and this device's print queue.
std::shared_ptr<OrderPrintPort> makeOrderPrintPort(std::shared_ptr<RoomPrintService> service,
                                                   std::shared_ptr<PrinterJobQueueService> queue);
extern const state::Provider<std::shared_ptr<OrderPrintPort>> orderPrintPortProvider;

} // namespace printing
