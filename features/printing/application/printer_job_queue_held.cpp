/*
 * Carries print jobs through a time without the server. A job is prepared and written to the box
 * as a held copy, attempted from that copy, and its changed state written back over it. Once the
 * store answers, each held copy is handed over and removed, and the queue's entry is projected
 * from what the store returned. Coroutines here hold `self` so that the service outlives their
 * suspensions.
 */
#include "printer_job_queue_service.h"

#include "printer_job_queue_failure.h"

#include <QDebug>

#include <algorithm>

namespace printing {

// Returns only once the held copy is written, so a failed write reaches the caller instead of a
// job that nothing keeps. No queue entry is projected here: attemptHeldJob does that first.
QCoro::Task<PrintJob> PrinterJobQueueService::holdWhileServerAway(QString key, QString orderId, docdb::Map payload,
                                                                  QString payloadHash,
                                                                  std::optional<Instant> scheduledAt, QString target,
                                                                  QString type, bool claimable)
{
    const Self self = shared_from_this();
    auto preparing = self->m_c.coordinator->prepareOwnPrintJob(key, orderId, std::move(payload), payloadHash,
                                                               scheduledAt, target, type);
    PrintJob job = co_await preparing;
    // Status and both claim fields change together: a pending job must not still name a claimant.
    if (!claimable) {
        job.status = PrintJobStatus::pending;
        job.claimedBy.reset();
        job.claimedAt.reset();
    }
    auto keeping = self->m_box->putHeldJob(job);
    co_await keeping;
    self->m_retries->refresh();
    co_return job;
}

// One shared line is enough: asked for lines A and B, a held job carrying B and C is returned. An
// empty list of lines matches nothing.
QList<PrintJob> PrinterJobQueueService::keptJobsCarryingLines(const QStringList &lineIds) const
{
    QList<PrintJob> kept;
    for (const QString &id : m_box->heldJobIds()) {
        const std::optional<PrintJob> job = m_box->heldJob(id);
        if (!job)
            continue;
        const QStringList carried = job->sourceLineIds();
        if (std::any_of(carried.cbegin(), carried.cend(), [&lineIds](const QString &line) { return lineIds.contains(line); }))
            kept.append(*job);
    }
    return kept;
}

// The held copy is written before the projection: if projecting fails, the outcome is kept and the
// next attempt projects it again.
QCoro::Task<PrintJob> PrinterJobQueueService::keepHeldOutcome(PrintJob job)
{
    const Self self = shared_from_this();
    auto keeping = self->m_box->putHeldJob(job);
    co_await keeping;
    auto projected = self->m_projection->project(job);
    co_await projected;
    co_return job;
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::attemptHeldJob(PrintJob job, bool automatic)
{
    const Self self = shared_from_this();
    // Projected before the checks, as the entry looked up below is read from the box.
    auto projected = self->m_projection->project(job);
    co_await projected;
    const auto outcome = [&job](bool success, QString message, std::optional<QString> code) {
        return PrinterConnectionTestResult{success, std::move(message), std::move(code), int(job.retryCount)};
    };
    // Settled jobs end here, so a repeated call does not send the ticket again; a printed one
    // counts as success.
    if (job.status == PrintJobStatus::printed)
        co_return outcome(true, QStringLiteral("Ticket deja imprime."), std::nullopt);
    if (job.status == PrintJobStatus::cancelled)
        co_return outcome(false, QStringLiteral("Ticket d'impression annule."), QStringLiteral("printer_job_cancelled"));
    const std::optional<PrinterQueuedJob> entry = self->m_box->entryFor(job.printJobId);
    if (!entry)
        co_return outcome(false, QStringLiteral("Projection locale du ticket d'impression introuvable."),
                          QStringLiteral("printer_queue_projection_not_found"));
    // Too early is not a failure of the ticket: the job stays as it is and the retry timer is
    // refreshed.
    if (!job.isDueForPrint(self->now())) {
        self->m_retries->refresh();
        const auto schedule = job.effectiveScheduledAt();
        co_return outcome(false,
                          QStringLiteral("Impression programmee pour ")
                              + (schedule ? hourMinuteText(*schedule) : QString()) + QLatin1Char('.'),
                          QStringLiteral("printer_job_scheduled"));
    }
    // The cancellation goes to the held copy, not to the store, which may still be out of reach.
    if (self->m_box->isCoveredByLaterPrintedTicket(job)) {
        auto keeping = self->keepHeldOutcome(
            job.copyWith(self->now(), {.status = PrintJobStatus::cancelled, .lastError = coveredMessage}));
        const PrintJob kept = co_await keeping;
        co_return PrinterConnectionTestResult{false, coveredMessage, QStringLiteral("printer_job_cancelled"),
                                              int(kept.retryCount)};
    }
    auto deviceRead = self->m_c.deviceIds->getOrCreateDeviceId();
    const QString deviceId = co_await deviceRead;
    // The host of an embedded printer prints it once the store has it.
    if (const auto waiting = PrintCoordinatorService::ownershipDecision(job, deviceId))
        co_return outcome(false, waiting->message, QStringLiteral("printer_job_delegated"));

    auto choosing = self->printerForAttempt(job, *entry, automatic);
    const std::variant<PrinterConfig, PrinterConnectionTestResult> printer = co_await choosing;
    // The variant holds either a refusal, returned as it stands, or the printer to send to.
    if (const auto *refused = std::get_if<PrinterConnectionTestResult>(&printer))
        co_return *refused;
    const PrinterConfig config = std::get<PrinterConfig>(printer);
    auto sending = self->sendClaimedJob(job, *entry, config, automatic);
    co_return co_await sending;
}

// Walks a list of ids taken beforehand, since each handover removes a key from the box.
QCoro::Task<void> PrinterJobQueueService::handHeldJobsToStore()
{
    const Self self = shared_from_this();
    for (const QString &id : self->m_box->heldJobIds()) {
        if (self->m_disposed || !self->m_box->isOpen())
            break;
        try {
            // In the job's flight: an attempt of it finishes, and records, before.
            auto handing = self->m_attempts.run(id, [self, id] { return self->handHeldJobToStore(id); });
            co_await handing;
        } catch (...) {
            // With three jobs held and the second failing, an unreachable store leaves the second
            // and third for a later call; another failure is logged and the third is still tried.
            if (isStoreOutOfReach(std::current_exception()))
                break;
            qWarning() << "Print job kept on the device not handed to the store:"
                       << describeFailure(std::current_exception());
        }
    }
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::handHeldJobToStore(QString id)
{
    const Self self = shared_from_this();
    // Read inside the flight, so that an outcome written by an earlier attempt is what gets handed
    // over. A copy already gone counts as done.
    const std::optional<PrintJob> held = self->m_box->heldJob(id);
    if (!held)
        co_return PrinterConnectionTestResult{true, QString(), std::nullopt, 0};
    // The copy is removed only after the store returned the job: if this call throws, the ticket
    // is still held here.
    auto keeping = self->m_c.coordinator->keepDeviceJob(*held);
    const PrintJob stored = co_await keeping;
    auto forgetting = self->m_box->removeKey(PrinterJobQueueBox::heldPrefix + id.trimmed());
    co_await forgetting;
    auto projected = self->m_projection->project(stored);
    co_await projected;
    self->m_retries->refresh(true);
    co_return PrinterConnectionTestResult{true, QString(), std::nullopt, int(stored.retryCount)};
}

} // namespace printing
