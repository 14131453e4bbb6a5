/*
 * Converts print jobs to and from their stored documents, makes changed copies and decides which
 * jobs may be retried or are too old. fromMap fills gaps with defaults, so an incomplete document
 * still gives a job. Questions about the schedule go through effectiveScheduledAt, so a schedule
 * found only in the payload counts for printing, retrying and storing alike.
 */
#include "print_job.h"

#include "printer_queued_job.h"

#include <array>
#include <cmath>

namespace printing {

namespace {

// Indexed by the enum's numeric value, so the names must keep the order of PrintJobStatus::Value:
// claimed is 1 and takes the second text. Documents hold these texts, so after renaming one, jobs
// stored under the old text would read as pending.
const std::array<QString, 5> kStatusNames{QStringLiteral("pending"), QStringLiteral("claimed"),
                                           QStringLiteral("printed"), QStringLiteral("failed"),
                                           QStringLiteral("cancelled")};

QString textOf(const docdb::Map &map, const QString &key)
{
    const auto found = map.constFind(key);
    return found == map.cend() ? QString() : found->toText();
}

std::optional<QString> optionalTextOf(const docdb::Map &map, const QString &key)
{
    const auto found = map.constFind(key);
    // A stored null counts as absent, matching textValue, which writes an absent text as null.
    if (found == map.cend() || found->isNull())
        return std::nullopt;
    return found->toText();
}

std::optional<Instant> instantOf(const docdb::Map &map, const QString &key)
{
    const auto found = map.constFind(key);
    return found == map.cend() ? std::nullopt : readInstant(*found);
}

docdb::Value textValue(const std::optional<QString> &text)
{
    return text ? docdb::Value(*text) : docdb::Value();
}

} // namespace

QString PrintJobStatus::storageValue() const
{
    return kStatusNames[m_value];
}

PrintJobStatus PrintJobStatus::fromStorageValue(const QString &text)
{
    for (std::size_t i = 0; i < kStatusNames.size(); ++i) {
        if (kStatusNames[i] == text)
            return PrintJobStatus(static_cast<Value>(i));
    }
    return pending;
}

std::optional<Instant> PrintJob::effectiveScheduledAt() const
{
    if (scheduledAt)
        return scheduledAt;
    return instantOf(payload, QStringLiteral("scheduledAt"));
}

bool PrintJob::isDueForPrint(Instant now) const
{
    const auto schedule = effectiveScheduledAt();
    return !schedule || *schedule <= now;
}

bool PrintJob::isScheduledForFuture(Instant now) const
{
    const auto schedule = effectiveScheduledAt();
    // For the same `now` this is the opposite of isDueForPrint: a missing schedule or an equal
    // instant gives false here and true there.
    return schedule && *schedule > now;
}

QStringList PrintJob::sourceLineIds() const
{
    return readSourceLineIds(payload.value(QStringLiteral("sourceLineIds")));
}

docdb::Map PrintJob::toMap() const
{
    // The ids come from the payload at each write, so the top-level copy cannot drift from it;
    // fromMap does not read that copy back.
    docdb::Array lineIds;
    for (const QString &id : sourceLineIds())
        lineIds.append(id);
    // Storing the effective schedule lifts one found only in the payload to the top level, so the
    // job read back has it in scheduledAt.
    return docdb::Map{
        {QStringLiteral("printJobId"), printJobId},
        {QStringLiteral("orderId"), orderId},
        {QStringLiteral("targetPrinterId"), targetPrinterId},
        {QStringLiteral("type"), type},
        {QStringLiteral("payloadHash"), payloadHash},
        {QStringLiteral("idempotencyKey"), idempotencyKey},
        {QStringLiteral("status"), status.storageValue()},
        {QStringLiteral("retryCount"), retryCount},
        {QStringLiteral("createdAt"), toLocalIsoText(createdAt)},
        {QStringLiteral("updatedAt"), toLocalIsoText(updatedAt)},
        {QStringLiteral("claimedBy"), textValue(claimedBy)},
        {QStringLiteral("claimedAt"), isoValue(claimedAt)},
        {QStringLiteral("printedAt"), isoValue(printedAt)},
        {QStringLiteral("failedAt"), isoValue(failedAt)},
        {QStringLiteral("scheduledAt"), isoValue(effectiveScheduledAt())},
        {QStringLiteral("lastError"), textValue(lastError)},
        {QStringLiteral("sourceOpId"), textValue(sourceOpId)},
        {QStringLiteral("payload"), payload},
        {kPrintJobLineIdsField, lineIds},
    };
}

PrintJob PrintJob::fromMap(const docdb::Map &map, Instant now)
{
    PrintJob job;
    job.printJobId = textOf(map, QStringLiteral("printJobId"));
    job.orderId = textOf(map, QStringLiteral("orderId"));
    job.targetPrinterId = textOf(map, QStringLiteral("targetPrinterId"));
    job.type = textOf(map, QStringLiteral("type"));
    job.payloadHash = textOf(map, QStringLiteral("payloadHash"));
    job.idempotencyKey = textOf(map, QStringLiteral("idempotencyKey"));
    job.status = PrintJobStatus::fromStorageValue(textOf(map, QStringLiteral("status")));
    const auto retry = map.value(QStringLiteral("retryCount")).asNumber();
    // The conversion drops the fraction, so 2.7 gives 2. Infinity and NaN are ruled out first
    // because converting them to an integer is undefined.
    job.retryCount = retry && std::isfinite(*retry) ? qint64(*retry) : 0;
    // PrintJobDecoder passes a sentinel as `now` and compares both dates with it, so the fallback
    // must stay exactly the value given.
    job.createdAt = instantOf(map, QStringLiteral("createdAt")).value_or(now);
    job.updatedAt = instantOf(map, QStringLiteral("updatedAt")).value_or(now);
    job.claimedBy = optionalTextOf(map, QStringLiteral("claimedBy"));
    job.claimedAt = instantOf(map, QStringLiteral("claimedAt"));
    job.printedAt = instantOf(map, QStringLiteral("printedAt"));
    job.failedAt = instantOf(map, QStringLiteral("failedAt"));
    job.scheduledAt = instantOf(map, QStringLiteral("scheduledAt"));
    job.lastError = optionalTextOf(map, QStringLiteral("lastError"));
    job.sourceOpId = optionalTextOf(map, QStringLiteral("sourceOpId"));
    const docdb::Value payload = map.value(QStringLiteral("payload"));
    if (payload.isMap())
        job.payload = payload.toMap();
    return job;
}

PrintJob PrintJob::copyWith(Instant newUpdatedAt, const PrintJobChanges &changes) const
{
    // Fields without an entry in the changes, such as the ids and createdAt, carry over. The age
    // rules below count from createdAt, so a retry does not extend a job's time.
    PrintJob copy = *this;
    copy.updatedAt = newUpdatedAt;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.retryCount)
        copy.retryCount = *changes.retryCount;
    if (changes.claimedBy)
        copy.claimedBy = changes.claimedBy;
    if (changes.claimedAt)
        copy.claimedAt = changes.claimedAt;
    if (changes.printedAt)
        copy.printedAt = changes.printedAt;
    if (changes.payload)
        copy.payload = *changes.payload;
    if (changes.clearFailedAt)
        copy.failedAt.reset();
    else if (changes.failedAt)
        copy.failedAt = changes.failedAt;
    if (changes.clearLastError)
        copy.lastError.reset();
    else if (changes.lastError)
        copy.lastError = changes.lastError;
    // This empties the job's own schedule only; effectiveScheduledAt still falls back to one in
    // the payload, unless the replacement payload lacks it.
    if (changes.clearScheduledAt)
        copy.scheduledAt.reset();
    return copy;
}

bool shouldAutoRetryPrintJob(const PrintJob &job, Instant now)
{
    if (job.status != PrintJobStatus::pending && job.status != PrintJobStatus::failed)
        return false;
    if (!job.isDueForPrint(now))
        return false;
    // The text is lowercased to match the lower-case marker, and words around it do not matter:
    // "Delivery_Uncertain: timeout" also stops the retry.
    if (job.lastError.value_or(QString()).toLower().contains(kDeliveryUncertainMarker))
        return false;
    const qint64 age = now.micros - job.createdAt.micros;
    // A job created at 10:00 still qualifies at 12:00 but not a microsecond later. A negative age,
    // as from another device's clock running ahead, is refused.
    return age >= 0 && age <= kAutoRetryWindowMicros;
}

bool shouldCancelStaleUnprintedPrintJob(const PrintJob &job, Instant now)
{
    if (job.status == PrintJobStatus::printed || job.status == PrintJobStatus::cancelled)
        return false;
    // The comparison is strict, so a job exactly 48 hours old is not yet stale. Only the status
    // and the age since creation decide; the schedule plays no part.
    return now.micros - job.createdAt.micros > kStaleUnprintedMicros;
}

} // namespace printing
