/*
 * Declares the side-effect-free rules that turn lists of print jobs into a send refusal, a retry
 * list or a list of scheduled tickets to replace.
 */
#pragma once

#include "features/catalog/domain/printer_role.h"
#include "features/printing/domain/print_job.h"
#include "features/printing/domain/printer_queued_job.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace printing {

// A failed ticket that can be printed again, with the order lines to mark as sent once it comes
// out.
struct FailedPrintRetryCandidate {
    QString jobId;
    // Empty when neither the queued job nor the cloud payload names a line; a retry then marks
    // nothing.
    QStringList sourceLineIds;
    friend bool operator==(const FailedPrintRetryCandidate &, const FailedPrintRetryCandidate &) = default;
};

// Expects the queue of one session, as it filters by role and status alone.
bool hasPendingQueuedPrintForRole(const QList<PrinterQueuedJob> &queued, catalog::PrinterRole role);
// Filters the cloud jobs by session id, but takes the queue as already belonging to that session.
bool hasPendingPrintForRole(const QList<PrintJob> &cloud, const QList<PrinterQueuedJob> &queued,
                            catalog::PrinterRole role, const QString &sessionId);
// This device's failed jobs of the role, then the session's failed cloud jobs, one per job id.
QList<FailedPrintRetryCandidate> failedPrintRetryCandidatesForRole(const QList<PrintJob> &cloud,
                                                                   const QList<PrinterQueuedJob> &queued,
                                                                   catalog::PrinterRole role,
                                                                   const QString &sessionId);
// Pending jobs scheduled after now, earliest first.
QList<PrinterQueuedJob> scheduledPrintJobsForReplacement(const QList<PrinterQueuedJob> &queued, Instant now);

// A failure takes precedence: the text then points to the retry action instead of saying that a
// print is under way.
QString queuedPrintBlockMessage(catalog::PrinterRole role, bool hasFailedPrint);

} // namespace printing
