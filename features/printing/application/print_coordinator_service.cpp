/*
 * Moves shared print jobs through their life: created under an idempotency key, claimed by one
 * device, then recorded as printed, failed or cancelled, or made due again. Writes go to the
 * store, which returns the job as stored, and that copy is what callers should trust over their
 * own. The store, device id source, clock and running flights sit in a Shared block that
 * coroutines hold, so work under way outlives the service. Schedules are grouped by idempotency
 * key and claims by job id. State changes go through record, which applies a small function to the
 * stored job.
 */
#include "print_coordinator_service.h"

#include "features/printing/data/firestore_print_job_store.h"

#include "core/device/device_name.h"
#include "core/time/clock.h"
#include "features/printing/domain/print_idempotency.h"

namespace printing {

namespace {

const QString kEmbeddedConnection = QStringLiteral("embedded");
const QString kEmbeddedTargetPrefix = QStringLiteral("embedded::");
// Put before the error text when it is unknown whether the ticket came out, so that the stored
// error tells this apart from a plain failure.
const QString kDeliveryUncertainPrefix = QStringLiteral("[delivery_uncertain] ");

// A failed job is not finished: it can still be printed, cancelled or made due again.
bool isFinished(const PrintJob &job)
{
    return job.status == PrintJobStatus::printed || job.status == PrintJobStatus::cancelled;
}

QString payloadText(const PrintJob &job, const QString &key)
{
    return job.payload.value(key).toText().trimmed();
}

// The payload's host wins; the target printer id is the fallback. For "embedded::tabletA::1" the
// split gives [embedded, tabletA, 1] and the host is tabletA. The result is empty when neither
// names one.
QString resolveEmbeddedHostDeviceId(const PrintJob &job)
{
    const QString host = payloadText(job, QStringLiteral("hostDeviceId"));
    if (!host.isEmpty())
        return host;
    const QString target = job.targetPrinterId.trimmed();
    if (target.startsWith(kEmbeddedTargetPrefix))
        return target.split(QStringLiteral("::")).value(1).trimmed();
    return {};
}

PrintJobClaimResult resultFor(PrintJobClaimDisposition disposition, const PrintJob &job, QString message)
{
    return PrintJobClaimResult{disposition, job, std::move(message)};
}

PrintJobClaimResult scheduledResult(const PrintJob &job)
{
    const auto schedule = job.effectiveScheduledAt();
    const QString time = schedule ? hourMinuteText(*schedule) : QString();
    return resultFor(PrintJobClaimDisposition::scheduled, job,
                     QStringLiteral("Impression programmee pour ") + time + QLatin1Char('.'));
}

// The answer for a job that this device will not claim, or nullopt.
std::optional<PrintJobClaimResult> finishedOrLater(const PrintJob &job, Instant now)
{
    // Final states are tested before the schedule, so a cancelled job set for later is reported as
    // cancelled, not as scheduled.
    if (job.status == PrintJobStatus::printed)
        return resultFor(PrintJobClaimDisposition::alreadyPrinted, job, QStringLiteral("Ticket deja imprime."));
    if (job.status == PrintJobStatus::cancelled)
        return resultFor(PrintJobClaimDisposition::cancelled, job, QStringLiteral("Ticket d'impression annule."));
    if (!job.isDueForPrint(now))
        return scheduledResult(job);
    return std::nullopt;
}

// A device whose claim lapsed while it was stuck must not fail the job another device took
// over: the job would be free again, and a third attempt would print it a second time.
bool claimedByAnother(const PrintJob &job, const QString &deviceId)
{
    const QString holder = job.claimedBy.value_or(QString()).trimmed();
    // A claimed job without a holder is not treated as another device's, so its failure can still
    // be recorded.
    return job.status == PrintJobStatus::claimed && !holder.isEmpty() && holder != deviceId.trimmed();
}

} // namespace

Instant PrintCoordinatorService::Shared::now() const
{
    return Instant{clock->nowMicros()};
}

PrintCoordinatorService::PrintCoordinatorService(std::shared_ptr<FirestorePrintJobStore> store,
                                                 DeviceIdSource deviceId, std::shared_ptr<const core::Clock> clock)
    : m_store(store),
      m_shared(std::make_shared<Shared>(Shared{std::move(store), std::move(deviceId), std::move(clock), {}, {}}))
{
}

QCoro::Task<PrintJob> PrintCoordinatorService::schedulePrintJob(QString idempotencyKey, QString orderId,
                                                                docdb::Map payload, QString payloadHash,
                                                                std::optional<Instant> scheduledAt,
                                                                QString targetPrinterId, QString type)
{
    const std::shared_ptr<Shared> shared = m_shared;
    // The key is trimmed before the job id is derived from it, so " k1 " and "k1" lead to the same
    // job.
    const PrintJob job = newJob(shared, idempotencyKey.trimmed(), orderId, std::move(payload), payloadHash, scheduledAt,
                                targetPrinterId, type);
    // Grouped by key, so two requests for the same ticket do not write at the same time.
    auto flight = shared->schedules.run(job.idempotencyKey, [=] { return create(shared, job); });
    co_return co_await flight;
}

// Builds the job without storing it. When this device may print it at once, the job comes back
// already claimed by it, so creation and claim can be stored in a single write.
QCoro::Task<PrintJob> PrintCoordinatorService::prepareOwnPrintJob(QString idempotencyKey, QString orderId,
                                                                  docdb::Map payload, QString payloadHash,
                                                                  std::optional<Instant> scheduledAt,
                                                                  QString targetPrinterId, QString type)
{
    const std::shared_ptr<Shared> shared = m_shared;
    auto deviceRead = shared->deviceId();
    const QString deviceId = co_await deviceRead;
    PrintJob job = newJob(shared, idempotencyKey.trimmed(), orderId, std::move(payload), payloadHash, scheduledAt,
                          targetPrinterId, type);
    // Due is tested against the job's own creation time, not a later clock reading. A job set for
    // later, or one that belongs to another embedded host, stays unclaimed.
    if (job.isDueForPrint(job.createdAt) && !ownershipDecision(job, deviceId)) {
        job.status = PrintJobStatus::claimed;
        job.claimedBy = deviceId;
        job.claimedAt = job.createdAt;
    }
    co_return job;
}

QCoro::Task<PrintCoordinatorService::OwnSchedule> PrintCoordinatorService::scheduleOwnPrintJob(
    QString idempotencyKey, QString orderId, docdb::Map payload, QString payloadHash,
    std::optional<Instant> scheduledAt, QString targetPrinterId, QString type)
{
    // Taken before the first await; after it the coroutine uses this block and no longer touches
    // the service.
    const std::shared_ptr<Shared> shared = m_shared;
    auto preparing = prepareOwnPrintJob(std::move(idempotencyKey), std::move(orderId), std::move(payload),
                                        std::move(payloadHash), scheduledAt, std::move(targetPrinterId), std::move(type));
    const PrintJob job = co_await preparing;
    const bool claiming = job.status == PrintJobStatus::claimed;
    auto flight = shared->schedules.run(job.idempotencyKey, [=] { return create(shared, job); });
    // The stored job may be an earlier one with the same key, so it is compared with the one
    // prepared. If it was already printed, for example, claimedHere is false and the caller must
    // not print on the strength of its own copy.
    const PrintJob stored = co_await flight;
    // A claim stamped with this very instant is as fresh as the one just written.
    const bool claimedHere = claiming && stored.status == PrintJobStatus::claimed
        && stored.claimedBy == job.claimedBy && stored.claimedAt == job.claimedAt;
    co_return OwnSchedule{stored, claimedHere};
}

PrintJob PrintCoordinatorService::newJob(const std::shared_ptr<Shared> &shared, const QString &key,
                                         const QString &orderId, docdb::Map payload, const QString &payloadHash,
                                         std::optional<Instant> scheduledAt, const QString &targetPrinterId,
                                         const QString &type)
{
    // One clock reading serves both the creation and update times, so a new job has them equal.
    const Instant now = shared->now();
    PrintJob job;
    job.printJobId = printJobIdForIdempotencyKey(key);
    // The payload carries the job id too, under both keys, and must receive it before it is copied
    // into the job below.
    payload.insert(QStringLiteral("printJobId"), job.printJobId);
    payload.insert(QStringLiteral("relayJobKey"), job.printJobId);
    job.orderId = orderId;
    job.targetPrinterId = targetPrinterId;
    job.type = type;
    job.payloadHash = payloadHash;
    job.idempotencyKey = key;
    job.createdAt = now;
    job.updatedAt = now;
    job.scheduledAt = scheduledAt;
    job.payload = payload;
    return job;
}

// Takes the shared block by value, so the coroutine's frame keeps the store alive until the write
// is done.
QCoro::Task<PrintJob> PrintCoordinatorService::create(std::shared_ptr<Shared> shared, PrintJob job)
{
    auto created = shared->store->createOrRead(job);
    co_return co_await created;
}

QCoro::Task<PrintJob> PrintCoordinatorService::keepDeviceJob(PrintJob job)
{
    const std::shared_ptr<Shared> shared = m_shared;
    // One write per key at a time, as for a schedule: an enqueue of the same ticket meanwhile
    // waits for this one and finds it.
    auto flight = shared->schedules.run(job.idempotencyKey, [shared, job] {
        return shared->store->createOrRecord(job, shared->now());
    });
    co_return co_await flight;
}

QCoro::Task<PrintJobClaimResult> PrintCoordinatorService::claimJobIfEligible(PrintJob job)
{
    const std::shared_ptr<Shared> shared = m_shared;
    auto deviceRead = shared->deviceId();
    const QString deviceId = co_await deviceRead;
    auto reread = shared->store->getJob(job.printJobId);
    // The caller's copy may be out of date, so the stored job is preferred. The copy serves only
    // when the store has none.
    const PrintJob current = (co_await reread).value_or(job);
    // Grouped by job id, so this service does not run two claims of one job side by side.
    auto flight = shared->claims.run(current.printJobId, [=] { return claim(shared, current, deviceId); });
    co_return co_await flight;
}

// Checks the job before the store transaction, claims it, then judges the copy that comes back.
// The first checks spare a transaction when the answer is already known.
QCoro::Task<PrintJobClaimResult> PrintCoordinatorService::claim(std::shared_ptr<Shared> shared, PrintJob job,
                                                                QString deviceId)
{
    if (auto early = finishedOrLater(job, shared->now()))
        co_return *early;
    if (auto waiting = ownershipDecision(job, deviceId))
        co_return *waiting;

    auto transaction = shared->store->claim(job, deviceId);
    const PrintJob stored = co_await transaction;
    // Checked again because another device may have printed, cancelled or rescheduled the job
    // between the read and the transaction.
    if (auto late = finishedOrLater(stored, shared->now()))
        co_return *late;
    const QString holder = stored.claimedBy.value_or(QString()).trimmed();
    // The holder in the stored job decides, not the fact that the transaction returned: any other
    // holder means a peer has the ticket.
    if (holder == deviceId.trimmed())
        co_return resultFor(PrintJobClaimDisposition::claimed, stored,
                            QStringLiteral("Ticket reserve dans Firestore pour cet appareil."));
    const QString peer = core::deviceName(stored.claimedBy.value_or(QString()));
    // When no name can be made from the holder's id, the message speaks of another device in
    // general.
    co_return resultFor(PrintJobClaimDisposition::alreadyClaimedByPeer, stored,
                        QStringLiteral("Ticket deja pris en charge par ")
                            + (peer.isEmpty() ? QStringLiteral("un autre appareil") : peer) + QLatin1Char('.'));
}

// Tells whether this device has to leave the job to another one; nullopt means it may go on.
// Connections other than embedded can be served by any device. An embedded printer belongs to its
// host, so with target "embedded::A::1" and no host in the payload, device A goes on and device B
// is told to wait for A.
std::optional<PrintJobClaimResult> PrintCoordinatorService::ownershipDecision(const PrintJob &job,
                                                                              const QString &deviceId)
{
    const docdb::Value connection = job.payload.value(QStringLiteral("connectionType"));
    if (connection.isNull() || connection.toText() != kEmbeddedConnection)
        return std::nullopt;
    const QString host = resolveEmbeddedHostDeviceId(job);
    if (!host.isEmpty()) {
        if (host == deviceId)
            return std::nullopt;
        return resultFor(PrintJobClaimDisposition::waitingForHost, job,
                         QStringLiteral("Ticket en attente de l'appareil hote ") + host + QLatin1Char('.'));
    }
    // Without a known host, the device that made the ticket is expected to print it. If the
    // payload names neither, any device may.
    const QString source = payloadText(job, QStringLiteral("sourceDeviceId"));
    if (!source.isEmpty() && source != deviceId)
        return resultFor(PrintJobClaimDisposition::waitingForHost, job,
                         QStringLiteral("Ticket en attente du terminal source ") + source + QLatin1Char('.'));
    return std::nullopt;
}

// Common path for state changes: re-read the job, then let the store apply the outcome to its
// stored copy. The decision is thus made on the stored state and not on the caller's, and the time
// is read when the outcome runs.
QCoro::Task<PrintJob> PrintCoordinatorService::record(std::shared_ptr<Shared> shared, PrintJob job, Outcome outcome)
{
    auto reread = shared->store->getJob(job.printJobId);
    const PrintJob current = (co_await reread).value_or(job);
    auto mutation = shared->store->mutate(current, [shared, outcome](const PrintJob &stored) {
        return outcome(stored, shared->now());
    });
    co_return co_await mutation;
}

PrintJob PrintCoordinatorService::printedCopy(const PrintJob &job, Instant now)
{
    // A finished job is returned as it is: a second report keeps the first print time, and a
    // cancelled job does not become printed.
    if (isFinished(job))
        return job;
    return job.copyWith(now, {.status = PrintJobStatus::printed,
                              .printedAt = now,
                              .clearFailedAt = true,
                              .clearLastError = true});
}

// Leaves the job alone when it is finished or held by another device. Otherwise each recorded
// failure adds one to the retry count, so a job at 2 goes to 3.
PrintJob PrintCoordinatorService::failedCopy(const PrintJob &job, Instant now, const QString &message,
                                             const QString &deviceId, bool deliveryUncertain)
{
    if (isFinished(job) || claimedByAnother(job, deviceId))
        return job;
    return job.copyWith(now, {.status = PrintJobStatus::failed,
                              .retryCount = job.retryCount + 1,
                              .failedAt = now,
                              .lastError = deliveryUncertain ? kDeliveryUncertainPrefix + message : message});
}

// Unlike a failure, a print is recorded without checking who holds the claim, since paper that
// came out must not be printed again.
QCoro::Task<PrintJob> PrintCoordinatorService::markPrinted(PrintJob job)
{
    const std::shared_ptr<Shared> shared = m_shared;
    auto reread = shared->store->getJob(job.printJobId);
    const PrintJob current = (co_await reread).value_or(job);
    // Spares the second read and the write when the print is already recorded.
    if (current.status == PrintJobStatus::printed)
        co_return current;
    auto recorded = record(shared, current, &printedCopy);
    co_return co_await recorded;
}

QCoro::Task<PrintJob> PrintCoordinatorService::markFailed(PrintJob job, QString message)
{
    auto failing = recordFailure(m_shared, job, message, false);
    co_return co_await failing;
}

QCoro::Task<PrintJob> PrintCoordinatorService::markDeliveryUncertain(PrintJob job, QString message)
{
    auto failing = recordFailure(m_shared, job, message, true);
    co_return co_await failing;
}

// Both kinds of failure pass here and differ in the prefix of the stored error. The device id is
// read first because failedCopy needs it to tell this device's claim from another's.
QCoro::Task<PrintJob> PrintCoordinatorService::recordFailure(std::shared_ptr<Shared> shared, PrintJob job,
                                                             QString message, bool deliveryUncertain)
{
    auto deviceRead = shared->deviceId();
    const QString deviceId = co_await deviceRead;
    auto recorded = record(shared, job, [message, deviceId, deliveryUncertain](const PrintJob &stored, Instant now) {
        return failedCopy(stored, now, message, deviceId, deliveryUncertain);
    });
    co_return co_await recorded;
}

QCoro::Task<PrintJob> PrintCoordinatorService::cancelJob(PrintJob job)
{
    auto recorded = record(m_shared, job, [](const PrintJob &stored, Instant now) {
        // A printed ticket can no longer be cancelled. Pending, claimed and failed jobs can, even
        // when another device holds the claim.
        if (stored.status == PrintJobStatus::printed)
            return stored;
        return stored.copyWith(now, {.status = PrintJobStatus::cancelled});
    });
    co_return co_await recorded;
}

// Puts an unfinished job back to pending with no schedule, no error and a retry count of 0. A
// printed or cancelled job is left as it is.
QCoro::Task<PrintJob> PrintCoordinatorService::makeDueNow(PrintJob job)
{
    auto recorded = record(m_shared, job, [](const PrintJob &stored, Instant now) {
        if (isFinished(stored))
            return stored;
        docdb::Map payload = stored.payload;
        // The time is held in the payload as well as in the job's own field. Both are removed, or
        // the payload would still name the old time.
        payload.remove(QStringLiteral("scheduledAt"));
        return stored.copyWith(now, {.status = PrintJobStatus::pending,
                                     .retryCount = 0,
                                     .payload = payload,
                                     .clearFailedAt = true,
                                     .clearLastError = true,
                                     .clearScheduledAt = true});
    });
    co_return co_await recorded;
}

// This read and those below go straight to the store: they join no flight and change no job.
QCoro::Task<std::optional<PrintJob>> PrintCoordinatorService::getJob(QString id)
{
    auto read = m_store->getJob(std::move(id));
    co_return co_await read;
}

QCoro::Task<QList<PrintJob>> PrintCoordinatorService::readJobs()
{
    auto read = m_store->readJobs();
    co_return co_await read;
}

QCoro::Task<QList<PrintJob>> PrintCoordinatorService::readLiveJobs()
{
    auto read = m_store->readLiveJobs();
    co_return co_await read;
}

QCoro::Task<QList<PrintJob>> PrintCoordinatorService::readJobsCarryingLines(QStringList lineIds)
{
    auto read = m_store->readJobsCarryingLines(std::move(lineIds));
    co_return co_await read;
}

// The streams come from the store as they are; the recent job list of the order statuses is built
// on this one.
state::Stream<FirestorePrintJobStore::JobChanges> PrintCoordinatorService::watchJobChanges() const
{
    return m_store->watchJobChanges();
}

state::Stream<QList<PrintJob>> PrintCoordinatorService::watchJobs() const
{
    return m_store->watchJobs();
}

state::Stream<QList<PrintJob>> PrintCoordinatorService::watchChangedJobs() const
{
    return m_store->watchChangedJobs();
}

} // namespace printing
