#include "order_print_state.h"

#include "platform/docdb/french_error_texts.h"

#include <algorithm>
#include <map>

namespace orders {

using catalog::PrinterRole;
using printing::PrinterQueuedJobStatus;
using printing::PrintJobStatus;
using printing::printJobRole;

namespace {

bool belongsTo(const printing::PrintJob &job, const QString &sessionId)
{
    return job.orderId.trimmed() == sessionId;
}

QStringList payloadLineIds(const printing::PrintJob &job)
{
    const auto value = job.payload.value(QStringLiteral("sourceLineIds"));
    if (!value.isArray())
        return {};
    QStringList ids;
    for (const auto &element : value.toArray()) {
        const QString id = element.toString().trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString formatDayTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
}

} // namespace

bool hasPendingQueuedPrintForRole(const QList<printing::PrinterQueuedJob> &queued, PrinterRole role)
{
    return std::any_of(queued.begin(), queued.end(), [&](const auto &job) {
        return job.role == role && job.status == PrinterQueuedJobStatus::pending;
    });
}

bool hasPendingPrintForRole(const QList<printing::PrintJob> &cloud, const QList<printing::PrinterQueuedJob> &queued,
                            PrinterRole role, const QString &sessionId)
{
    if (hasPendingQueuedPrintForRole(queued, role))
        return true;
    return std::any_of(cloud.begin(), cloud.end(), [&](const auto &job) {
        return belongsTo(job, sessionId) && printJobRole(job) == role &&
               (job.status == PrintJobStatus::pending || job.status == PrintJobStatus::claimed);
    });
}

QList<FailedPrintRetryCandidate> failedPrintRetryCandidatesForRole(const QList<printing::PrintJob> &cloud,
                                                                   const QList<printing::PrinterQueuedJob> &queued,
                                                                   PrinterRole role, const QString &sessionId)
{
    QList<FailedPrintRetryCandidate> candidates;
    const auto find = [&](const QString &id) {
        return std::find_if(candidates.begin(), candidates.end(), [&](const auto &c) { return c.jobId == id; });
    };
    for (const auto &job : queued) {
        if (job.role != role || job.status != PrinterQueuedJobStatus::failed)
            continue;
        if (job.tableId && *job.tableId != sessionId)
            continue;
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
        if (ids.isEmpty() && existing != candidates.end())
            ids = existing->sourceLineIds;
        if (existing != candidates.end())
            existing->sourceLineIds = ids;
        else
            candidates.append({job.printJobId, ids});
    }
    return candidates;
}

QHash<QString, LinePrintQueueState> linePrintQueueStates(const QList<printing::PrinterQueuedJob> &queued,
                                                         printing::Instant now)
{
    QHash<QString, LinePrintQueueState> states;
    for (const auto &job : queued) {
        if (job.status != PrinterQueuedJobStatus::pending || job.sourceLineIds.isEmpty())
            continue;
        const bool future = job.scheduledAt && *job.scheduledAt > now;
        for (const auto &lineId : job.sourceLineIds) {
            auto state = states.value(lineId);
            if (future)
                state.scheduledAt = state.scheduledAt ? std::min(*state.scheduledAt, *job.scheduledAt) : *job.scheduledAt;
            else
                state.isPrinting = true;
            states.insert(lineId, state);
        }
    }
    return states;
}

bool isConfirmedPrintOutcome(const std::optional<QString> &code, bool success)
{
    return printing::isConfirmedPrintOutcome({.success = success, .code = code});
}

std::optional<QStringList> confirmedLineIdsForRole(const printing::RoomPrintBatchResult &batch, PrinterRole role,
                                                   const QStringList &handed)
{
    for (const auto &result : batch.results)
        if (result.role == role && isConfirmedPrintOutcome(result.code, result.success))
            return handed;
    return std::nullopt;
}

QList<printing::PrinterQueuedJob> scheduledPrintJobsForReplacement(const QList<printing::PrinterQueuedJob> &queued,
                                                                   printing::Instant now)
{
    QList<printing::PrinterQueuedJob> scheduled;
    for (const auto &job : queued)
        if (job.status == PrinterQueuedJobStatus::pending && job.scheduledAt && *job.scheduledAt > now)
            scheduled.append(job);
    std::stable_sort(scheduled.begin(), scheduled.end(),
                     [](const auto &a, const auto &b) { return *a.scheduledAt < *b.scheduledAt; });
    return scheduled;
}

QList<ProductionScheduleOption> productionPrintScheduleOptions(const RoomTableState &session, const QDateTime &now)
{
    QList<ProductionScheduleOption> options;
    if (session.sessionKind != OrderSessionKind::takeaway || !session.deliveryAt ||
        now.secsTo(*session.deliveryAt) < 15 * 60)
        return options;
    for (const int delay : {15, 30, 45, 60}) {
        const QDateTime at = session.deliveryAt->addSecs(-qint64(delay) * 60);
        if (now.secsTo(at) < 15 * 60)
            continue;
        options.append({delay, at, delay == 60 ? QStringLiteral("1 h avant") : QStringLiteral("%1 min avant").arg(delay),
                        QStringLiteral("Sortie a ") + formatDayTime(at)});
    }
    return options;
}

QString printActionErrorMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &storeError) {
        return QStringLiteral("Erreur impression serveur (") + storeError.code() + QStringLiteral(") : ") +
               docdb::frenchErrorText(storeError);
    } catch (const std::exception &other) {
        return QStringLiteral("Erreur impression : ") + QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Erreur impression : erreur inconnue");
    }
}

QString queuedPrintBlockMessage(PrinterRole role, bool hasFailedPrint)
{
    return QStringLiteral("Ticket ") + role.storageValue() +
           (hasFailedPrint ? QStringLiteral(" en echec. Utilisez Retenter impression.")
                           : QStringLiteral(" deja en cours d'impression."));
}

} // namespace orders
