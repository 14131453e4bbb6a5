/*
 * Answers questions about print tickets from two job lists, this device's queue and the shared
 * cloud jobs: whether a role already has a ticket on its way, which failed tickets can be tried
 * again, and which scheduled ones a change has to replace. The functions keep no state and read no
 * clock; lists, session id and current time come in as arguments. The two sources are matched by
 * job id when failures are gathered, so a ticket known to both appears once.
 */
#include "order_print_queue_rules.h"

#include <algorithm>

namespace printing {

using catalog::PrinterRole;

namespace {

bool belongsTo(const PrintJob &job, const QString &sessionId)
{
    // The job's order id is trimmed but the session id is compared as given, so a session id
    // passed with padding matches no job.
    return job.orderId.trimmed() == sessionId;
}

QStringList payloadLineIds(const PrintJob &job)
{
    // A payload without this key, or with something other than an array there, gives an empty
    // list, which the retry code reads as no lines named.
    const auto value = job.payload.value(QStringLiteral("sourceLineIds"));
    if (!value.isArray())
        return {};
    QStringList ids;
    for (const auto &element : value.toArray()) {
        const QString id = element.toString().trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    // Blank ids and repeats are dropped, then the rest sorted, so the result does not depend on
    // payload order: ["b", " a ", "b"] gives [a, b].
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

bool hasPendingQueuedPrintForRole(const QList<PrinterQueuedJob> &queued, PrinterRole role)
{
    // The session is not checked here, so the caller must pass a queue already narrowed to it. The
    // schedule is not looked at either: a pending ticket set for later counts.
    return std::any_of(queued.begin(), queued.end(), [&](const auto &job) {
        return job.role == role && job.status == PrinterQueuedJobStatus::pending;
    });
}

bool hasPendingPrintForRole(const QList<PrintJob> &cloud, const QList<PrinterQueuedJob> &queued, PrinterRole role,
                            const QString &sessionId)
{
    if (hasPendingQueuedPrintForRole(queued, role))
        return true;
    // A claimed cloud job counts like a pending one, since a device has taken it and its outcome
    // is not known yet.
    return std::any_of(cloud.begin(), cloud.end(), [&](const auto &job) {
        return belongsTo(job, sessionId) && printJobRole(job) == role &&
               (job.status == PrintJobStatus::pending || job.status == PrintJobStatus::claimed);
    });
}

QList<FailedPrintRetryCandidate> failedPrintRetryCandidatesForRole(const QList<PrintJob> &cloud,
                                                                   const QList<PrinterQueuedJob> &queued,
                                                                   PrinterRole role, const QString &sessionId)
{
    QList<FailedPrintRetryCandidate> candidates;
    const auto find = [&](const QString &id) {
        return std::find_if(candidates.begin(), candidates.end(), [&](const auto &c) { return c.jobId == id; });
    };
    for (const auto &job : queued) {
        if (job.role != role || job.status != PrinterQueuedJobStatus::failed)
            continue;
        // A queued job without a table is kept; one that names another session is dropped.
        if (job.tableId && *job.tableId != sessionId)
            continue;
        // A repeated id keeps its first place in the list but takes the line ids of the later job.
        if (const auto existing = find(job.id); existing != candidates.end())
            existing->sourceLineIds = job.sourceLineIds;
        else
            candidates.append({job.id, job.sourceLineIds});
    }
    for (const auto &job : cloud) {
        if (!belongsTo(job, sessionId) || job.status != PrintJobStatus::failed || printJobRole(job) != role)
            continue;
        QStringList ids = payloadLineIds(job);
        const auto existing = find(job.printJobId);
        // A cloud job that names no lines must not wipe those the queue knew. With [a] from the
        // queue, a cloud copy with [] leaves [a], while one with [a, b] replaces it.
        if (ids.isEmpty() && existing != candidates.end())
            ids = existing->sourceLineIds;
        if (existing != candidates.end())
            existing->sourceLineIds = ids;
        else
            candidates.append({job.printJobId, ids});
    }
    return candidates;
}

QList<PrinterQueuedJob> scheduledPrintJobsForReplacement(const QList<PrinterQueuedJob> &queued, Instant now)
{
    QList<PrinterQueuedJob> scheduled;
    // The comparison is strict, so a job due exactly at now is left out. Every job kept has a
    // time, which the sort below relies on when it dereferences it.
    for (const auto &job : queued)
        if (job.status == PrinterQueuedJobStatus::pending && job.scheduledAt && *job.scheduledAt > now)
            scheduled.append(job);
    // A stable sort keeps jobs set for the same instant in queue order.
    std::stable_sort(scheduled.begin(), scheduled.end(),
                     [](const auto &a, const auto &b) { return *a.scheduledAt < *b.scheduledAt; });
    return scheduled;
}

QString queuedPrintBlockMessage(PrinterRole role, bool hasFailedPrint)
{
    return QStringLiteral("Ticket ") + role.storageValue() +
           (hasFailedPrint ? QStringLiteral(" en echec. Utilisez Retenter impression.")
                           : QStringLiteral(" deja en cours d'impression."));
}

} // namespace printing
