#pragma once

#include "features/printing/application/room_print_service.h"
#include "features/printing/domain/printer_connection_test_result.h"
#include "features/printing/domain/printer_queued_job.h"
#include "platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace orders {

// What the order page asks of printing: the session's tickets and its jobs in the
// device's queue. The program prints through the room print service and the queue;
// tests hand in a fake that records what it is given.
class OrderPrintPort {
public:
    virtual ~OrderPrintPort() = default;

    virtual QCoro::Task<printing::RoomPrintRoleResult> printKitchenOrBar(QList<RoomOrderLine> lines,
                                                                         catalog::PrinterRole role,
                                                                         RoomTableState session,
                                                                         std::optional<printing::Instant> scheduledAt) = 0;
    virtual QCoro::Task<printing::RoomPrintBatchResult> printAllPending(QList<RoomOrderLine> lines,
                                                                        std::optional<printing::Instant> scheduledAt,
                                                                        RoomTableState session) = 0;
    virtual QCoro::Task<printing::RoomPrintRoleResult> printSuiteClaim(RoomTableState session) = 0;
    virtual QCoro::Task<QString> printCashReceipt(RoomTableState session, bool asDuplicateCopy) = 0;
    virtual QCoro::Task<printing::RoomPrintBatchResult> replaceScheduledProductionPrints(
        QList<printing::PrinterQueuedJob> scheduledJobs, RoomTableState session) = 0;
    virtual QCoro::Task<printing::PrinterConnectionTestResult> retryJob(QString jobId) = 0;
    virtual QCoro::Task<printing::PrinterConnectionTestResult> printScheduledJobsNowForTable(QString tableId) = 0;
    virtual QCoro::Task<int> cancelScheduledJobsForTable(QString tableId) = 0;
};

// The room print service and this device's print queue.
extern const state::Provider<std::shared_ptr<OrderPrintPort>> orderPrintPortProvider;

} // namespace orders
