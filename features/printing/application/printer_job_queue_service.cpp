/*
 * Takes a ticket from request to paper. An enqueue builds the payload and its key, has the job
 * written to the store or kept on the device when the server is away, projects it into the box and
 * then attempts it. Attempts of one job share a single flight; each one checks the job's state,
 * picks the printer, holds or takes the claim, sends and records. A sent ticket of a stored job
 * gets a durable marker before the store is told, and the marker goes once the store has recorded
 * the print. The retry schedule reads the box, so outcomes are projected before it is refreshed.
 */
#include "printer_job_queue_service.h"

#include "features/printing/data/firestore_print_job_store.h"

#include "features/printing/domain/print_idempotency.h"
#include "features/printing/domain/stable_payload_hash.h"

namespace printing {

namespace {

// These codes steer control as well as reaching callers: scheduled and delegated mean waiting,
// cancelled and uncertain stop attemptJob from trying a second time. The uncertain code is
// compared with the one the printer service returns, so both texts must stay identical.
const QString kScheduledCode = QStringLiteral("printer_job_scheduled");
const QString kDelegatedCode = QStringLiteral("printer_job_delegated");
const QString kCancelledCode = QStringLiteral("printer_job_cancelled");
const QString kUncertainCode = QStringLiteral("delivery_uncertain");
const QString kInvalidDocumentMessage =
    QStringLiteral("Job d'impression invalide. Document ticket illisible ou incompatible.");

PrinterConnectionTestResult result(bool success, QString message, std::optional<QString> code, qint64 count)
{
    return PrinterConnectionTestResult{success, std::move(message), std::move(code), int(count)};
}

// Empty when the job has no effective schedule.
QString scheduleText(const PrintJob &job)
{
    const auto schedule = job.effectiveScheduledAt();
    return schedule ? hourMinuteText(*schedule) : QString();
}

// Names the physical target together with the role, so one printer serving two roles gives two
// ids. An embedded printer on host "A1" with a role stored as "kitchen" gives
// "embedded::A1::kitchen"; without a host id it becomes "embedded::::kitchen". The address of a
// network printer is trimmed, so stray spaces in the settings do not make a new target.
QString targetPrinterId(const PrinterConfig &config, PrinterRole role)
{
    if (config.connectionType == PrinterConnectionType::embedded)
        return QStringLiteral("embedded::") + config.hostDeviceId.value_or(QString()) + QStringLiteral("::")
            + role.storageValue();
    return QStringLiteral("lan::") + config.ip.trimmed() + QLatin1Char(':') + QString::number(config.port)
        + QStringLiteral("::") + role.storageValue();
}

// An absent option becomes a default value instead of a missing key, so the payload has the same
// keys either way when it is hashed.
docdb::Value optionalText(const std::optional<QString> &text)
{
    return text ? docdb::Value(*text) : docdb::Value();
}


} // namespace

// The box comes first because the projection, the schedule and the sync all share it. Members are
// initialised in the order the class declares them, so that order must keep m_box ahead of the
// others and m_sync last. Nothing is started here: enqueue and attemptJobInternal wait for
// ensureStarted().
PrinterJobQueueService::PrinterJobQueueService(Collaborators collaborators)
    : m_c(std::move(collaborators)),
      m_box(std::make_shared<PrinterJobQueueBox>(m_c.clock)),
      m_projection(std::make_shared<PrinterJobQueueProjection>(m_box, m_c.orders, m_c.clock)),
      m_retries(std::make_shared<PrinterJobQueueRetrySchedule>(m_box, m_c.clock, m_c.timers)),
      m_sync(std::make_shared<PrinterJobQueueSync>(PrinterJobQueueSync::Parts{
          .box = m_box,
          .projection = m_projection,
          .retries = m_retries,
          .coordinator = m_c.coordinator,
          .clock = m_c.clock,
          .timers = m_c.timers,
      }))
{
}

PrinterJobQueueService::~PrinterJobQueueService() = default;

Instant PrinterJobQueueService::now() const
{
    return Instant{m_c.clock->nowMicros()};
}

// The marker is put by sendClaimedJob once the printer has accepted the ticket. It goes when
// confirmSentJob has recorded the print, or when attemptStartedJob finds the job already printed
// or cancelled.
bool PrinterJobQueueService::isOnPaperUnrecorded(const QString &jobId) const
{
    return m_box->hasMarker(sentUnconfirmedPrefix, jobId);
}

bool PrinterJobQueueService::isPendingPrintConfirmationResult(const PrinterConnectionTestResult &result)
{
    return result.code == kDelegatedCode || result.code == kScheduledCode;
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::enqueueAndSend(QByteArray bytes, PrinterRole role,
                                                                                QString successMessage,
                                                                                PrintRequestOptions options)
{
    // Raw bytes travel through the payload as base64 text; sendClaimedJob decodes them just before
    // sending.
    auto task = enqueue(QString::fromLatin1(bytes.toBase64()), false, role, successMessage, options);
    co_return co_await task;
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::enqueueAndSendDocument(
    PrintableTicketDocument document, PrinterRole role, QString successMessage, PrintRequestOptions options)
{
    auto task = enqueue(document.toMap(), true, role, successMessage, options);
    co_return co_await task;
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::enqueue(docdb::Value content, bool isDocument,
                                                                         PrinterRole role, QString successMessage,
                                                                         PrintRequestOptions options)
{
    // Holds the service across the suspensions below, so it cannot be destroyed while a step is
    // awaited. This requires the service to be owned by a shared_ptr, otherwise shared_from_this()
    // throws.
    const Self self = shared_from_this();
    auto started = self->ensureStarted();
    co_await started;
    auto deviceRead = self->m_c.deviceIds->getOrCreateDeviceId();
    const QString deviceId = co_await deviceRead;
    auto settingsRead = self->m_c.settings->fetch();
    const PrinterSettings settings = co_await settingsRead;
    const PrinterConfig config = settings.configFor(role);
    const bool embedded = config.connectionType == PrinterConnectionType::embedded;

    // The printer fields describe the configuration at the time of the request. They do not fix
    // the destination: printerForAttempt reads the settings again, so a later retry goes to
    // whatever printer the role has then.
    docdb::Map payload{
        {QStringLiteral("role"), role.storageValue()},
        {isDocument ? QStringLiteral("document") : QStringLiteral("bytesBase64"), content},
        {QStringLiteral("tableId"), optionalText(options.tableId)},
        {QStringLiteral("ticketLabel"), optionalText(options.ticketLabel)},
        {QStringLiteral("ticketKind"), optionalText(options.ticketKind)},
        {QStringLiteral("successMessage"), successMessage},
        {QStringLiteral("connectionType"), embedded ? QStringLiteral("embedded") : QStringLiteral("lan")},
        {QStringLiteral("hostDeviceId"), optionalText(config.hostDeviceId)},
        {QStringLiteral("printerIp"), config.ip},
        {QStringLiteral("printerPort"), config.port},
        {QStringLiteral("printerName"), config.name},
        {QStringLiteral("paperWidthKey"), config.paperWidth.storageKey()},
        {QStringLiteral("sourceDeviceId"), deviceId},
    };
    // The caller's map is otherwise just hashed, so the line ids are copied into the payload for
    // the job itself to name its order lines. An empty list adds no key.
    if (options.idempotencyPayload) {
        const QStringList lineIds = readSourceLineIds(options.idempotencyPayload->value(QStringLiteral("sourceLineIds")));
        if (!lineIds.isEmpty()) {
            docdb::Array ids;
            for (const QString &id : lineIds)
                ids.append(id);
            payload.insert(QStringLiteral("sourceLineIds"), ids);
        }
    }
    if (options.scheduledAt)
        payload.insert(QStringLiteral("scheduledAt"), toLocalIsoText(*options.scheduledAt));

    // Taken after the last insert, so the schedule and the line ids count in this hash.
    const QString payloadHash = stablePayloadHash(payload);
    // With a caller's idempotency payload, the key depends on that content and not on the printer,
    // the schedule or the source device. Without one the whole payload is hashed, and since it
    // holds sourceDeviceId, the same bytes requested on two devices make two different jobs.
    const QString idempotencyHash = buildPrintIdempotencyHash(options.idempotencyPayload.value_or(payload));
    const QString kind = options.ticketKind.value_or(QString()).trimmed();
    // A blank kind counts as absent: "  " is trimmed to nothing and the role's title takes its
    // place in the key.
    const QString type = kind.isEmpty() ? role.ticketTitle() : kind;
    const QString tableId = options.tableId.value_or(QString()).trimmed();
    const QString key = buildPrintIdempotencyKey(role.storageValue(), tableId, type, idempotencyHash);

    // The same ticket kept here while the server was away stays the device's until the store
    // has it: scheduling it in the store meanwhile would print it a second time.
    std::optional<PrintJob> held = self->m_box->heldJob(printJobIdForIdempotencyKey(key));
    bool serverAway = false;
    // This device prints the ticket at once: the job is written already claimed when it may.
    PrintCoordinatorService::OwnSchedule scheduled;
    if (!held) {
        try {
            // With a configured printer the job may come back already claimed by this device,
            // which claimedHere reports. Without one there is nothing to print on yet, so the job
            // is just scheduled and only its job field is filled in.
            if (config.isConfigured()) {
                auto scheduling = self->m_c.coordinator->scheduleOwnPrintJob(
                    key, tableId, payload, payloadHash, options.scheduledAt, targetPrinterId(config, role), type);
                scheduled = co_await scheduling;
            } else {
                auto scheduling = self->m_c.coordinator->schedulePrintJob(
                    key, tableId, payload, payloadHash, options.scheduledAt, targetPrinterId(config, role), type);
                scheduled.job = co_await scheduling;
            }
        } catch (const docdb::CloudError &error) {
            // Not written: the store was out of reach before any write left the device.
            if (error.code() != docdb::codes::unavailable)
                throw;
            // C++ does not allow co_await inside a catch block, so the failure is noted here and
            // the job is put on hold further down. Any other cloud error is rethrown to the
            // caller.
            serverAway = true;
        }
    }
    if (serverAway) {
        // Kept here once and handed to the store since: the store cannot be asked, but this
        // device's list still knows the ticket is on paper.
        const QString id = printJobIdForIdempotencyKey(key);
        const std::optional<PrinterQueuedJob> listed = self->m_box->entryFor(id);
        // Either sign is enough to refuse a second print: a listed entry marked sent, or the
        // hidden-sent marker. With no entry listed, the attempt count is reported as 0.
        if ((listed && listed->status == PrinterQueuedJobStatus::sent)
            || self->m_box->hasMarker(PrinterJobQueueBox::hiddenSentPrefix, id))
            co_return result(true, QStringLiteral("Ticket deja imprime."), std::nullopt, listed ? listed->attempts : 0);
        auto holding = self->holdWhileServerAway(key, tableId, payload, payloadHash, options.scheduledAt,
                                                 targetPrinterId(config, role), type, config.isConfigured());
        held = co_await holding;
    }
    const PrintJob job = held ? *held : scheduled.job;
    // The projection must come before the refresh below, which reads the box and not the job: a
    // ticket without an entry there would set no timer.
    auto projected = self->m_projection->project(job);
    co_await projected;

    if (job.isScheduledForFuture(self->now())) {
        self->m_retries->refresh();
        // Reported as not successful although nothing failed; callers tell the two apart by the
        // code, through isPendingPrintConfirmationResult.
        co_return result(false,
                         QStringLiteral("Impression ") + role.label() + QStringLiteral(" programmee pour ")
                             + scheduleText(job) + QLatin1Char('.'),
                         kScheduledCode, job.retryCount);
    }
    // The job is passed along only when this request wrote the claim, which lets attemptStartedJob
    // skip claiming it again.
    auto attempt = self->attemptJob(job.printJobId, false, scheduled.claimedHere ? std::optional(job) : std::nullopt);
    const PrinterConnectionTestResult outcome = co_await attempt;
    if (outcome.success || isPendingPrintConfirmationResult(outcome))
        co_return outcome;
    // A plain refresh uses the 1500 ms delay, so a ticket that has just failed is not tried again
    // at once.
    self->m_retries->refresh();
    // Promised only while the queue will retry it: a ticket past its automatic attempts (say
    // sent again after they were spent), too old, or perhaps printed waits for a hand.
    const std::optional<PrinterQueuedJob> kept = self->m_box->entryFor(job.printJobId);
    // Asks the same rule the schedule uses, so the message agrees with what the timer will do. An
    // entry no longer in the box counts as not retried.
    const bool retried = kept && self->m_retries->isRetryable(*kept);
    co_return result(false,
                     QStringLiteral("Impression indisponible pour ") + role.label()
                         + (retried ? QStringLiteral(". Ticket conserve dans la file d'impression et sera reessaye "
                                                     "automatiquement. ")
                                    : QStringLiteral(". Ticket conserve dans la file d'impression, sans nouvel essai "
                                                     "automatique : relancez-le a la main. "))
                         + outcome.message,
                     outcome.code, outcome.attempts);
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::attemptJob(QString id, bool automatic,
                                                                            std::optional<PrintJob> createdClaimed)
{
    const Self self = shared_from_this();
    // Read before joining the flight: trackedAttempt takes the id out of the set when the attempt
    // ends, so afterwards it could no longer be told that this call had joined an automatic one.
    const bool joinsAutomatic = !automatic && self->m_automaticAttempts.contains(id);
    const auto attempt = [self, id, automatic, createdClaimed] {
        return self->trackedAttempt(id, automatic, createdClaimed);
    };
    // One attempt per job id at a time: a second caller waits for the outcome of the first, which
    // keeps this device from sending the same ticket twice in parallel.
    auto flight = self->m_attempts.run(id, attempt);
    PrinterConnectionTestResult outcome = co_await flight;
    // A retry asked for by hand while an automatic attempt was under way got that attempt's
    // outcome, decided before: the printer may have been switched on meanwhile. Unless that
    // attempt may have printed, the printer is tried again.
    if (joinsAutomatic && !outcome.success && outcome.code != kUncertainCode
        && !isPendingPrintConfirmationResult(outcome) && outcome.code != kCancelledCode) {
        // No created claim is passed this time: the attempt that just failed may have changed the
        // job, so it is claimed in the usual way.
        auto again = self->m_attempts.run(id, [self, id] { return self->trackedAttempt(id, false, std::nullopt); });
        outcome = co_await again;
    }
    co_return outcome;
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::trackedAttempt(QString id, bool automatic,
                                                                                std::optional<PrintJob> createdClaimed)
{
    const Self self = shared_from_this();
    // A plain set without a counter is enough, because the single flight lets one attempt per id
    // run at a time.
    if (automatic)
        self->m_automaticAttempts.insert(id);
    std::optional<PrinterConnectionTestResult> outcome;
    // The id has to leave the set on failure too, or later manual retries would wrongly believe
    // they had joined an automatic attempt. The error is therefore kept, the set cleaned, and the
    // error rethrown; past that point the outcome is known to be set.
    std::exception_ptr failure;
    try {
        auto attempt = self->attemptJobInternal(id, automatic, createdClaimed);
        outcome = co_await attempt;
    } catch (...) {
        failure = std::current_exception();
    }
    if (automatic)
        self->m_automaticAttempts.remove(id);
    if (failure)
        std::rethrow_exception(failure);
    co_return *outcome;
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::attemptJobInternal(QString id, bool automatic,
                                                                                    std::optional<PrintJob> createdClaimed)
{
    const Self self = shared_from_this();
    auto started = self->ensureStarted();
    co_await started;
    // Looked up after the start and before the store is read: the store does not know a kept job
    // yet, and asking it would report the ticket as not found.
    if (const std::optional<PrintJob> held = self->m_box->heldJob(id)) {
        auto attempt = self->attemptHeldJob(*held, automatic);
        co_return co_await attempt;
    }
    auto attempt = self->attemptStartedJob(id, automatic, createdClaimed);
    co_return co_await attempt;
}

// Each check is a way out, and a job is claimed and sent only after passing them all. The check
// for a ticket already on paper must stay ahead of the covered check and the claim: such a ticket
// must be neither cancelled nor sent again, only recorded.
QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::attemptStartedJob(QString id, bool automatic,
                                                                                   std::optional<PrintJob> createdClaimed)
{
    const Self self = shared_from_this();
    // Read afresh, since another device may have printed or cancelled the job since the caller
    // last saw it.
    auto read = self->m_c.coordinator->getJob(id);
    const std::optional<PrintJob> found = co_await read;
    if (!found)
        co_return result(false, QStringLiteral("Ticket d'impression introuvable dans la file locale."),
                         QStringLiteral("printer_queue_job_not_found"), 0);
    const PrintJob job = *found;
    auto projected = self->m_projection->project(job);
    co_await projected;

    const auto alreadyPrinted = [&job] {
        return result(true, job.lastError.value_or(QStringLiteral("Ticket deja imprime.")), std::nullopt,
                      job.retryCount);
    };
    const std::optional<PrinterQueuedJob> entry = self->m_box->entryFor(job.printJobId);
    if (!entry) {
        // Printed long ago or cancelled: the projection keeps no entry for it.
        if (job.status == PrintJobStatus::printed)
            co_return alreadyPrinted();
        if (job.status == PrintJobStatus::cancelled)
            co_return result(false, QStringLiteral("Ticket d'impression annule."), kCancelledCode, job.retryCount);
        co_return result(false, QStringLiteral("Projection locale du ticket d'impression introuvable."),
                         QStringLiteral("printer_queue_projection_not_found"), 0);
    }

    // The payload has a document but the entry could not decode it. Let through, it would fall to
    // the raw bytes branch of sendClaimedJob. A job made from bytes has no document key and
    // passes.
    if (!job.payload.value(QStringLiteral("document")).isNull() && !entry->document) {
        auto failing = self->m_c.coordinator->markFailed(job, kInvalidDocumentMessage);
        const PrintJob recorded = co_await failing;
        auto reprojected = self->m_projection->project(recorded);
        co_await reprojected;
        co_return result(false, kInvalidDocumentMessage, QStringLiteral("printer_queue_invalid_payload"),
                         recorded.retryCount);
    }
    if (!job.isDueForPrint(self->now())) {
        // Sets the timer for the due time. If nothing else is waiting, a ticket due in 10 s gives
        // 10000000 micros, hence a delay of 10000 ms.
        self->m_retries->refresh();
        co_return result(false, QStringLiteral("Impression programmee pour ") + scheduleText(job) + QLatin1Char('.'),
                         kScheduledCode, job.retryCount);
    }
    if (job.status == PrintJobStatus::printed || job.status == PrintJobStatus::cancelled) {
        // The store already has a final state, so a marker left from an earlier send has nothing
        // more to record and would keep the ticket reported as unrecorded.
        auto forgotten = self->m_box->removeKey(sentUnconfirmedPrefix + job.printJobId);
        co_await forgotten;
        if (job.status == PrintJobStatus::printed)
            co_return alreadyPrinted();
        co_return result(false, QStringLiteral("Ticket d'impression annule."), kCancelledCode, job.retryCount);
    }
    if (self->isOnPaperUnrecorded(job.printJobId)) {
        auto confirming = self->confirmSentJob(job, *entry);
        co_return co_await confirming;
    }
    if (self->m_box->isCoveredByLaterPrintedTicket(job)) {
        const Instant at = self->now();
        // The change is decided on the stored job, not on the copy read above: if it was printed
        // in the meantime it is returned unchanged, so a print is not overwritten by a
        // cancellation.
        auto cancelling = self->m_c.coordinator->store()->mutate(job, [at](const PrintJob &stored) {
            if (stored.status == PrintJobStatus::printed)
                return stored;
            return stored.copyWith(at, {.status = PrintJobStatus::cancelled, .lastError = coveredMessage});
        });
        const PrintJob recorded = co_await cancelling;
        auto reprojected = self->m_projection->project(recorded);
        co_await reprojected;
        co_return result(false, coveredMessage, kCancelledCode, recorded.retryCount);
    }

    // Chosen before claiming, so a device with no printer for the role records its refusal without
    // taking the claim.
    auto choosing = self->printerForAttempt(job, *entry, automatic);
    const std::variant<PrinterConfig, PrinterConnectionTestResult> printer = co_await choosing;
    if (const auto *refused = std::get_if<PrinterConnectionTestResult>(&printer))
        co_return *refused;
    const PrinterConfig config = std::get<PrinterConfig>(printer);

    // The claim written with the job still stands: claiming again would cost a write.
    const bool stillClaimedAsCreated = createdClaimed && job.status == PrintJobStatus::claimed
        && job.claimedBy == createdClaimed->claimedBy && job.claimedAt == createdClaimed->claimedAt;
    // Stands as it is when the creation's claim still holds. That test compares holder and time,
    // so a claim taken over or renewed since then goes through the coordinator instead.
    PrintJobClaimResult claim{PrintJobClaimDisposition::claimed, job, {}};
    if (!stillClaimedAsCreated) {
        auto claiming = self->m_c.coordinator->claimJobIfEligible(job);
        claim = co_await claiming;
        auto claimProjected = self->m_projection->project(claim.job);
        co_await claimProjected;
    }
    if (claim.disposition != PrintJobClaimDisposition::claimed) {
        // Waiting for the host or for a peer shortens the next pass from 1500 ms to 200 ms,
        // provided something is retryable. The other refusals keep the longer delay.
        self->m_retries->refresh(claim.disposition == PrintJobClaimDisposition::waitingForHost
                                 || claim.disposition == PrintJobClaimDisposition::alreadyClaimedByPeer);
        const bool printed = claim.disposition == PrintJobClaimDisposition::alreadyPrinted;
        const bool cancelled = claim.disposition == PrintJobClaimDisposition::cancelled;
        // Refusals other than a cancellation carry the delegated code, so enqueue returns them as
        // they are, without its failure text, and attemptJob does not try again.
        co_return result(printed, claim.message, cancelled ? kCancelledCode : kDelegatedCode, claim.job.retryCount);
    }
    auto sending = self->sendClaimedJob(claim.job, *entry, config, automatic);
    co_return co_await sending;
}

QCoro::Task<std::variant<PrinterConfig, PrinterConnectionTestResult>> PrinterJobQueueService::printerForAttempt(
    PrintJob job, PrinterQueuedJob entry, bool automatic)
{
    const Self self = shared_from_this();
    auto settingsRead = self->m_c.settings->fetch();
    const PrinterSettings settings = co_await settingsRead;
    PrinterConfig config = settings.configFor(entry.role);
    if (!config.isConfigured()) {
        auto refusing = self->recordNotConfigured(job, entry, automatic);
        co_return co_await refusing;
    }
    // The binding may return a changed configuration, which replaces the one read. When this
    // device cannot print to the embedded printer this is no refusal: the configuration goes back
    // unchanged and the claim decides who prints.
    if (config.connectionType == PrinterConnectionType::embedded) {
        auto local = self->m_c.printer->canPrintEmbeddedLocally(config);
        if (co_await local) {
            auto binding = self->m_c.printer->ensureEmbeddedHostBinding(config, entry.role);
            config = co_await binding;
        }
    }
    co_return config;
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::recordNotConfigured(PrintJob job,
                                                                                     PrinterQueuedJob entry,
                                                                                     bool automatic)
{
    const Self self = shared_from_this();
    QString message = QStringLiteral("Aucune imprimante configuree pour ") + entry.role.label() + QLatin1Char('.');
    // With two attempts already on the entry, this one is the third and reaches
    // maxAutomaticAttempts. The 2 is that limit minus one and has to follow it if it changes.
    if (automatic && entry.attempts >= 2)
        message += QStringLiteral(" Reessai automatique suspendu.");
    auto failing = self->recordFailure(job, message, false);
    const PrintJob recorded = co_await failing;
    co_return result(false, message, QStringLiteral("printer_queue_role_not_configured"), recorded.retryCount);
}

// Returns the job as recorded. Callers take the retry count from it, since the job they passed in
// still has the earlier one.
QCoro::Task<PrintJob> PrinterJobQueueService::recordFailure(PrintJob job, QString message, bool deliveryUncertain)
{
    const Self self = shared_from_this();
    // The failure of a kept job is written to the device's copy, as the store has no such job to
    // mark.
    if (self->m_box->heldJob(job.printJobId)) {
        auto deviceRead = self->m_c.deviceIds->getOrCreateDeviceId();
        const QString deviceId = co_await deviceRead;
        auto keeping = self->keepHeldOutcome(
            PrintCoordinatorService::failedCopy(job, self->now(), message, deviceId, deliveryUncertain));
        co_return co_await keeping;
    }
    auto recording = deliveryUncertain ? self->m_c.coordinator->markDeliveryUncertain(job, message)
                                       : self->m_c.coordinator->markFailed(job, message);
    const PrintJob recorded = co_await recording;
    auto projected = self->m_projection->project(recorded);
    co_await projected;
    co_return recorded;
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::sendClaimedJob(PrintJob job, PrinterQueuedJob entry,
                                                                                PrinterConfig config, bool automatic)
{
    const Self self = shared_from_this();
    const std::optional<QString> success = entry.successMessage;
    PrinterConnectionTestResult sent;
    // A document is sent as such only to an embedded printer. Every other combination, including a
    // document meant for a network printer, sends the entry's bytes.
    if (config.connectionType != PrinterConnectionType::embedded || !entry.document) {
        const QByteArray bytes = QByteArray::fromBase64(entry.bytesBase64.toLatin1());
        auto sending = self->m_c.printer->sendBytesToPrinter(bytes, config, entry.role, success);
        sent = co_await sending;
    } else {
        auto sending = self->m_c.printer->sendDocumentToPrinter(config, *entry.document, entry.role, success);
        sent = co_await sending;
    }
    // Asked after the send, because the outcome belongs where the job lives by then. While kept
    // jobs remain, the refresh sets a pass that tries to hand them to the store.
    if (sent.success && self->m_box->heldJob(job.printJobId)) {
        auto keeping = self->keepHeldOutcome(PrintCoordinatorService::printedCopy(job, self->now()));
        const PrintJob kept = co_await keeping;
        self->m_retries->refresh();
        co_return result(true, sent.message, sent.code, kept.retryCount);
    }
    if (sent.success) {
        // The one write of a print that must survive a power cut: the printer has the ticket.
        auto marking = self->m_box->putMarker(sentUnconfirmedPrefix, job.printJobId, kvstore::Persistence::durable);
        co_await marking;
        // Must wait for the marker. If recording fails, the error leaves this method although the
        // ticket is out, and the marker is what tells the next attempt not to send it again.
        auto confirming = self->confirmSentJob(job, entry);
        const PrinterConnectionTestResult confirmed = co_await confirming;
        // The printer's own message and code go to the caller; the confirmation adds just the
        // recorded attempt count.
        co_return result(sent.success, sent.message, sent.code, confirmed.attempts);
    }

    const bool uncertain = sent.code == kUncertainCode;
    QString text = sent.message;
    // The count does not include the failure being recorded now: at 2, this is the third attempt
    // and 2 + 1 reaches the limit of 3.
    if (automatic && job.retryCount + 1 >= maxAutomaticAttempts)
        text += QStringLiteral(" Reessai automatique suspendu apres 3 tentatives.");
    if (uncertain)
        text += QStringLiteral(" Reessai automatique desactive pour eviter une double impression. Relancez "
                               "manuellement uniquement si rien n'est sorti.");
    auto recording = self->recordFailure(job, text, uncertain);
    const PrintJob recorded = co_await recording;
    // Comes after the failure is recorded, because the schedule decides from the recorded attempts
    // whether another pass is due.
    self->m_retries->refresh();
    // The note about suspended retries goes into the record but not to the caller, as enqueue adds
    // its own sentence on that. An uncertain delivery returns the full text, so that the warning
    // about a double print is seen.
    co_return result(false, uncertain ? text : sent.message, sent.code, recorded.retryCount);
}

// Serves both a ticket just sent and one whose marker was left by an earlier attempt; it contacts
// the store and the box, not the printer.
QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::confirmSentJob(PrintJob job, PrinterQueuedJob entry)
{
    const Self self = shared_from_this();
    std::optional<PrintJob> recorded;
    try {
        auto marking = self->m_c.coordinator->markPrinted(job);
        recorded = co_await marking;
    } catch (...) {
        // The ticket is out; only the record is missing. The marker stays so that the
        // next attempt records it without sending again.
        self->m_retries->refresh(true);
        throw;
    }
    auto projected = self->m_projection->project(*recorded);
    co_await projected;
    // Removed last. Were it dropped before the store had the print, an interruption in between
    // would leave a printed ticket looking unsent, and the next attempt would print it again.
    auto forgotten = self->m_box->removeKey(sentUnconfirmedPrefix + job.printJobId);
    co_await forgotten;
    self->m_retries->refresh();
    co_return result(true, entry.successMessage.value_or(QStringLiteral("Ticket imprime.")), std::nullopt,
                     recorded->retryCount);
}

} // namespace printing
