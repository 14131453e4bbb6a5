#pragma once

#include "features/catalog/domain/printer_role.h"
#include "features/orders/domain/room_table_state.h"
#include "features/printing/application/room_print_service.h"
#include "features/printing/domain/order_sync_status.h"
#include "features/printing/domain/print_job.h"
#include "features/printing/domain/printer_queued_job.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace orders {

struct FailedPrintRetryCandidate {
    QString jobId;
    QStringList sourceLineIds;
    friend bool operator==(const FailedPrintRetryCandidate &, const FailedPrintRetryCandidate &) = default;
};

struct LinePrintQueueState {
    std::optional<printing::Instant> scheduledAt;
    bool isPrinting = false;
};

bool hasPendingQueuedPrintForRole(const QList<printing::PrinterQueuedJob> &queued, catalog::PrinterRole role);
bool hasPendingPrintForRole(const QList<printing::PrintJob> &cloud, const QList<printing::PrinterQueuedJob> &queued,
                            catalog::PrinterRole role, const QString &sessionId);
// This device's failed jobs of the role, then the session's failed cloud jobs, one per job id.
QList<FailedPrintRetryCandidate> failedPrintRetryCandidatesForRole(const QList<printing::PrintJob> &cloud,
                                                                   const QList<printing::PrinterQueuedJob> &queued,
                                                                   catalog::PrinterRole role,
                                                                   const QString &sessionId);
QHash<QString, LinePrintQueueState> linePrintQueueStates(const QList<printing::PrinterQueuedJob> &queued,
                                                         printing::Instant now);

bool isConfirmedPrintOutcome(const std::optional<QString> &code, bool success);
// The lines a batch confirmed for the role, out of those handed to it; nothing when
// the role's print was not confirmed.
std::optional<QStringList> confirmedLineIdsForRole(const printing::RoomPrintBatchResult &batch,
                                                   catalog::PrinterRole role, const QStringList &handed);

// Pending jobs scheduled after now, earliest first.
QList<printing::PrinterQueuedJob> scheduledPrintJobsForReplacement(const QList<printing::PrinterQueuedJob> &queued,
                                                                   printing::Instant now);

struct ProductionScheduleOption {
    int delayMinutes = 0;
    QDateTime scheduledAt;
    QString title;
    QString subtitle;
};
// Empty when the tickets print now without asking.
QList<ProductionScheduleOption> productionPrintScheduleOptions(const RoomTableState &session, const QDateTime &now);

QString printActionErrorMessage(const std::exception_ptr &error);
QString queuedPrintBlockMessage(catalog::PrinterRole role, bool hasFailedPrint);

} // namespace orders
