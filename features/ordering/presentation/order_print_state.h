/*
 * Declares the value types and functions that tell the order page how its lines stand in the print
 * queue, when production tickets may be delayed and how a print failure reads. The types hold
 * plain data, and results are returned by value.
 */
#pragma once

#include "features/catalog/domain/printer_role.h"
#include "features/orders/domain/room_table_state.h"
#include "features/printing/application/order_print_queue_rules.h"
#include "features/printing/domain/order_sync_status.h"
#include "features/printing/domain/print_job.h"
#include "features/printing/domain/printer_queued_job.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace ordering {

struct LinePrintQueueState {
    // Earliest future time among the line's pending jobs; empty if none is scheduled later.
    std::optional<printing::Instant> scheduledAt;
    bool isPrinting = false;
};

QHash<QString, LinePrintQueueState> linePrintQueueStates(const QList<printing::PrinterQueuedJob> &queued,
                                                         printing::Instant now);

bool isConfirmedPrintOutcome(const std::optional<QString> &code, bool success);

struct ProductionScheduleOption {
    // Minutes before delivery, not from now.
    int delayMinutes = 0;
    QDateTime scheduledAt;
    QString title;
    QString subtitle;
};
// Empty when the tickets print now without asking.
QList<ProductionScheduleOption> productionPrintScheduleOptions(const orders::RoomTableState &session, const QDateTime &now);

QString printActionErrorMessage(const std::exception_ptr &error);

} // namespace ordering
