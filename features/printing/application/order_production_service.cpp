/*
 * Carries out the print actions of an order session: sending by role or all at once, claiming the
 * suite, retrying failures, printing scheduled tickets or the note, and changing an order that has
 * scheduled tickets. Role sends and suite claims first go through the queue rules and return the
 * refusal text when blocked. The printing itself goes through the port, and the order is updated
 * through the controller after a confirmed claim or retry. Each coroutine holds a shared pointer
 * to the service, so it stays alive while a print is awaited. Collaborators are fetched through
 * functions at the time of use.
 */
#include "order_production_service.h"

#include "order_sync_status_providers.h"
#include "printer_job_queue_providers.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/domain/room_order_send_status.h"
#include "platform/state/provider_container.h"

namespace printing {

using orders::RoomOrderLine;
using orders::RoomTableState;

OrderProductionService::OrderProductionService(Collaborators collaborators) : m_c(std::move(collaborators)) {}

std::optional<QString> OrderProductionService::blockMessage(PrinterRole role, const QString &tableId) const
{
    const auto queued = m_c.queuedJobs(tableId);
    const auto shared = m_c.sharedJobs();
    // Failures are gathered even when a print is pending, because the message depends on them:
    // with one pending and one failed ticket, the user is told to retry.
    const auto candidates = failedPrintRetryCandidatesForRole(shared, queued, role, tableId);
    if (hasPendingPrintForRole(shared, queued, role, tableId) || !candidates.isEmpty())
        return queuedPrintBlockMessage(role, !candidates.isEmpty());
    return std::nullopt;
}

QList<FailedPrintRetryCandidate> OrderProductionService::retryCandidates(PrinterRole role, const QString &tableId) const
{
    return failedPrintRetryCandidatesForRole(m_c.sharedJobs(), m_c.queuedJobs(tableId), role, tableId);
}

QList<PrinterQueuedJob> OrderProductionService::scheduledTickets(const QString &tableId) const
{
    return scheduledPrintJobsForReplacement(m_c.queuedJobs(tableId), m_c.now());
}

QCoro::Task<QString> OrderProductionService::sendRole(RoomTableState session, PrinterRole role, std::optional<Instant> at)
{
    // The caller may drop the service during the await below, so the coroutine owns a reference.
    // This needs the service to be held by a shared_ptr, otherwise shared_from_this throws.
    const Self self = shared_from_this();
    // Checked before the port is called, so that a second tap does not print the same lines twice
    // while the first ticket is pending or failed.
    if (const auto blocked = self->blockMessage(role, session.id))
        co_return *blocked;
    auto printing = self->m_c.printer()->printKitchenOrBar(orders::pendingLinesForRole(session, role), role, session, at);
    const RoomPrintRoleResult result = co_await printing;
    co_return result.message;
}

QCoro::Task<QString> OrderProductionService::sendAll(RoomTableState session, std::optional<Instant> at)
{
    const Self self = shared_from_this();
    QList<RoomOrderLine> lines;
    // Keeps the lines whose send status is still pending. No role check is made on this path,
    // unlike in sendRole.
    for (const auto &line : orders::pendingLinesForAll(session))
        if (line.sendStatus == orders::RoomLineSendStatus::pending)
            lines.append(line);
    auto printing = self->m_c.printer()->printAllPending(lines, at, session);
    const RoomPrintBatchResult batch = co_await printing;
    co_return batch.message;
}

QCoro::Task<QString> OrderProductionService::claimSuite(RoomTableState session)
{
    const Self self = shared_from_this();
    // The claim is checked against the tickets of the cuisine role, so a pending or failed one
    // there holds it back.
    if (const auto blocked = self->blockMessage(PrinterRole::cuisine, session.id))
        co_return *blocked;
    auto printing = self->m_c.printer()->printSuiteClaim(session);
    const RoomPrintRoleResult result = co_await printing;
    // The suite is marked claimed after a confirmed print and not before; on another outcome the
    // session stays as it was and the claim can be made again.
    if (isConfirmedPrintOutcome({.success = result.success, .code = result.code})) {
        orders::RoomOrderPrintActions actions(self->m_c.controller());
        co_await actions.markSuiteClaimed(session.id);
    }
    co_return result.message;
}

QCoro::Task<QString> OrderProductionService::retryFailed(QString tableId, PrinterRole role)
{
    const Self self = shared_from_this();
    const auto candidates = self->retryCandidates(role, tableId);
    if (candidates.isEmpty())
        co_return QStringLiteral("Aucun ticket ") + role.storageValue() + QStringLiteral(" a retenter.");
    auto retrying = self->retryEach(tableId, {{role, candidates}});
    co_return co_await retrying;
}

QCoro::Task<QString> OrderProductionService::retryAllFailed(QString tableId)
{
    const Self self = shared_from_this();
    QList<std::pair<PrinterRole, QList<FailedPrintRetryCandidate>>> failed;
    // This order decides the order of the retries, as retryEach walks the list from the front.
    for (const PrinterRole role : {PrinterRole::bar, PrinterRole::cuisine}) {
        const auto candidates = self->retryCandidates(role, tableId);
        if (!candidates.isEmpty())
            failed.append({role, candidates});
    }
    if (failed.isEmpty())
        co_return QStringLiteral("Aucun ticket a retenter.");
    auto retrying = self->retryEach(tableId, failed);
    co_return co_await retrying;
}

// Retries one ticket after the other, waiting for each result, and folds the results into one
// message. The arguments are taken by value, so the loops below walk a list owned by the
// coroutine, not by a caller that may be gone.
QCoro::Task<QString> OrderProductionService::retryEach(
    QString tableId, QList<std::pair<PrinterRole, QList<FailedPrintRetryCandidate>>> failed)
{
    const Self self = shared_from_this();
    int successes = 0;
    QString lastFailure;
    for (const auto &[role, candidates] : failed) {
        for (const auto &candidate : candidates) {
            auto retrying = self->m_c.printer()->retryJob(candidate.jobId);
            const PrinterConnectionTestResult result = co_await retrying;
            // One failure does not stop the rest. Only the latest failure message is kept, and it
            // is used when nothing succeeded.
            if (!isConfirmedPrintOutcome(result)) {
                lastFailure = result.message;
                continue;
            }
            ++successes;
            // The queue prints what it kept and knows no order: its lines are marked here. A job
            // that names no line marks nothing: lines added since stay to be sent.
            if (!candidate.sourceLineIds.isEmpty()) {
                orders::RoomOrderPrintActions actions(self->m_c.controller());
                co_await actions.markPendingLineIdsForRoleAsSent(tableId, candidate.sourceLineIds, role);
            }
        }
    }
    // Any success hides the failures from the message: two confirmed and one failed gives "2
    // impressions retentees avec succes." The fixed text covers a failure that came without a
    // message.
    if (successes == 0)
        co_return lastFailure.isEmpty() ? QStringLiteral("Impression toujours indisponible.") : lastFailure;
    if (successes == 1)
        co_return QStringLiteral("Impression retentee avec succes.");
    co_return QStringLiteral("%1 impressions retentees avec succes.").arg(successes);
}

QCoro::Task<QString> OrderProductionService::printScheduledNow(QString tableId)
{
    const Self self = shared_from_this();
    auto printing = self->m_c.printer()->printScheduledJobsNowForTable(std::move(tableId));
    const PrinterConnectionTestResult result = co_await printing;
    co_return result.message;
}

// Not subject to blockMessage: a production ticket that is pending or failed does not hold back
// the note.
QCoro::Task<QString> OrderProductionService::printNote(RoomTableState session, bool duplicate)
{
    const Self self = shared_from_this();
    auto printing = self->m_c.printer()->printCashReceipt(std::move(session), duplicate);
    const QString message = co_await printing;
    co_return message;
}

// The order of steps matters: note the scheduled tickets, ask, run the change, then replace or
// cancel. Both callables are taken by value and so live in the coroutine's frame, which keeps the
// captures of a coroutine lambda valid while it is suspended.
QCoro::Task<OrderProductionService::ChangeOutcome> OrderProductionService::applyChange(QString tableId, Change change,
                                                                                      bool regenerate, Confirm confirm)
{
    const Self self = shared_from_this();
    // Read before the change, since the session's queue may look different afterwards. This list
    // also decides whether there is anything to ask about or to replace.
    const auto scheduled = self->scheduledTickets(tableId);
    // An empty confirm means nobody is asked and the change goes ahead. A refusal returns the
    // default outcome, with ran false, before anything was touched.
    if (!scheduled.isEmpty() && confirm) {
        auto asking = confirm(regenerate);
        const bool confirmed = co_await asking;
        if (!confirmed)
            co_return ChangeOutcome{};
    }
    auto changing = change();
    // If the change throws, the exception leaves from here and the scheduled tickets are neither
    // replaced nor cancelled.
    co_await changing;
    if (scheduled.isEmpty())
        co_return ChangeOutcome{true, QString()};
    const auto printer = self->m_c.printer();
    std::optional<RoomTableState> session;
    // The session is looked up again because the tickets must be laid out from its state after the
    // change. It stays empty when the table is no longer listed.
    for (const auto &table : self->m_c.controller()->tables())
        if (table.id == tableId)
            session = table;
    // Each of these cases leaves nothing to print later: no regeneration wanted, table gone,
    // session closed or no lines left. The outcome is still ran, with an empty message.
    if (!regenerate || !session || !session->isOpen || session->lines.isEmpty()) {
        auto cancelling = printer->cancelScheduledJobsForTable(tableId);
        co_await cancelling;
        co_return ChangeOutcome{true, QString()};
    }
    auto replacing = printer->replaceScheduledProductionPrints(scheduled, *session);
    const RoomPrintBatchResult batch = co_await replacing;
    co_return ChangeOutcome{true, batch.message};
}

const state::Provider<std::shared_ptr<OrderProductionService>> orderProductionServiceProvider(
    QStringLiteral("orderProductionServiceProvider"), [](state::Ref &ref) {
        // Read at each use, not watched: a print under way keeps the service it started with.
        return std::make_shared<OrderProductionService>(OrderProductionService::Collaborators{
            .printer = [ref]() mutable { return ref.read(orderPrintPortProvider); },
            .controller = [ref]() mutable { return ref.read(orders::roomOrderControllerProvider); },
            .queuedJobs = [ref](const QString &tableId) mutable {
                return ref.read(printerQueuedJobsForTableProvider(tableId));
            },
            .sharedJobs = [ref]() mutable {
                const auto jobs = ref.read(syncPrintJobsStreamProvider);
                // Without a value yet, the shared jobs count as none, so blocking and retries then
                // rest on this device's queue alone.
                return jobs.valueOrNull() ? *jobs.valueOrNull() : QList<PrintJob>{};
            },
            .now = [ref]() mutable { return Instant{ref.read(core::clockProvider)->nowMicros()}; },
        });
    });

} // namespace printing
