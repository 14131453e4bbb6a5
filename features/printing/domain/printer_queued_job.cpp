/*
 * Converts queue entries between their stored map, their form in memory and a PrintJob. Reading is
 * lenient: blank texts become absent, and unusable values get a fallback. A print job is projected
 * by building a map from its payload, sending that through fromMap for the same cleaning, and then
 * overwriting the id, times, attempts, status and message from the job's own fields. The way back
 * carries only those fields, without the payload.
 */
#include "printer_queued_job.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace printing {

namespace {

// PrinterQueuedJobStatus::Value is the index in both directions, so the order here must match that
// enum.
const std::array<QString, 3> kStatusKeys{QStringLiteral("pending"), QStringLiteral("sent"), QStringLiteral("failed")};

// Blank text counts as absent, so callers need not test for empty strings.
std::optional<QString> trimmedText(const docdb::Value &value)
{
    const QString text = value.toText().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

docdb::Value optionalText(const std::optional<QString> &text)
{
    return text ? docdb::Value(*text) : docdb::Value();
}

// A number loses its fraction, so 2.7 gives 2. NaN and infinity give 0, since converting them to
// an integer is undefined. Text such as " 3 " is parsed to 3, and text that is no whole number
// gives 0.
qint64 readAttempts(const docdb::Value &value)
{
    if (const auto number = value.asNumber())
        return std::isfinite(*number) ? qint64(*number) : 0;
    bool ok = false;
    const qint64 parsed = value.toText().trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

PrinterQueuedJobStatus queuedStatusOf(PrintJobStatus status)
{
    switch (status) {
    case PrintJobStatus::printed:
        return PrinterQueuedJobStatus::sent;
    case PrintJobStatus::failed:
        return PrinterQueuedJobStatus::failed;
    // The queue knows three states, so every job status other than printed and failed shows as
    // pending.
    default:
        return PrinterQueuedJobStatus::pending;
    }
}

} // namespace

QString PrinterQueuedJobStatus::storageKey() const
{
    return kStatusKeys[m_value];
}

PrinterQueuedJobStatus PrinterQueuedJobStatus::fromStorageKey(const QString &text)
{
    for (std::size_t i = 0; i < kStatusKeys.size(); ++i) {
        if (kStatusKeys[i] == text)
            return PrinterQueuedJobStatus(static_cast<Value>(i));
    }
    // An unknown or missing key reads as pending.
    return pending;
}

// Differs from the stored order: failed ranks before sent here, although kStatusKeys lists it
// after.
int PrinterQueuedJobStatus::rank() const
{
    switch (m_value) {
    case pending:
        return 0;
    case failed:
        return 1;
    default:
        return 2;
    }
}

// An unreadable role falls back to the kitchen, so the entry still has a printer to go to.
PrinterRole queuedRoleFromValue(const docdb::Value &value)
{
    return PrinterRole::fromStorageValue(value.toText()).value_or(PrinterRole::cuisine);
}

// Gives trimmed, non-empty ids without duplicates, the form shouldMarkLineAsSentForPrintedJob
// compares against: " b ", "a", "b" and "" become "a", "b". A value that is no list gives an empty
// result.
QStringList readSourceLineIds(const docdb::Value &value)
{
    QStringList ids;
    if (const docdb::Array *list = value.asArray()) {
        for (const docdb::Value &item : *list) {
            const QString id = item.toText().trimmed();
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
    }
    // Sorting makes two entries with the same lines compare equal whatever order they were stored
    // in.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<PrintableTicketDocument> readQueuedDocument(const docdb::Value &value)
{
    if (!value.isMap())
        return std::nullopt;
    // A wrongly typed field makes fromMap throw; catching it here costs the entry its document but
    // keeps the rest readable.
    try {
        return PrintableTicketDocument::fromMap(value.toMap());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

docdb::Map PrinterQueuedJob::toMap() const
{
    docdb::Array lineIds;
    for (const QString &lineId : sourceLineIds)
        lineIds.append(lineId);
    // The id goes out under three keys, and fromMap accepts any one of them.
    return docdb::Map{
        {QStringLiteral("id"), id},
        {QStringLiteral("printJobId"), id},
        {QStringLiteral("relayJobKey"), id},
        {QStringLiteral("role"), role.storageValue()},
        {QStringLiteral("bytesBase64"), bytesBase64},
        {QStringLiteral("document"), document ? docdb::Value(document->toMap()) : docdb::Value()},
        {QStringLiteral("deviceId"), optionalText(deviceId)},
        {QStringLiteral("tableId"), optionalText(tableId)},
        {QStringLiteral("ticketLabel"), optionalText(ticketLabel)},
        {QStringLiteral("ticketKind"), optionalText(ticketKind)},
        {QStringLiteral("createdAt"), toLocalIsoText(createdAt)},
        {QStringLiteral("updatedAt"), toLocalIsoText(updatedAt)},
        {QStringLiteral("scheduledAt"), isoValue(scheduledAt)},
        {QStringLiteral("attempts"), attempts},
        {QStringLiteral("status"), status.storageKey()},
        {QStringLiteral("sourceLineIds"), lineIds},
        {QStringLiteral("successMessage"), optionalText(successMessage)},
        {QStringLiteral("lastMessage"), optionalText(lastMessage)},
    };
}

PrinterQueuedJob PrinterQueuedJob::fromMap(const docdb::Map &map, const QString &fallbackId, Instant now)
{
    PrinterQueuedJob entry;
    // The first key with a non-blank text wins, so "id" goes before the other two; the fallback
    // counts only when all three are blank.
    for (const QString &key : {QStringLiteral("id"), QStringLiteral("printJobId"), QStringLiteral("relayJobKey")}) {
        if (const auto id = trimmedText(map.value(key))) {
            entry.id = *id;
            break;
        }
    }
    if (entry.id.isEmpty())
        entry.id = fallbackId.trimmed();
    entry.role = queuedRoleFromValue(map.value(QStringLiteral("role")));
    entry.bytesBase64 = map.value(QStringLiteral("bytesBase64")).toText();
    entry.document = readQueuedDocument(map.value(QStringLiteral("document")));
    entry.deviceId = trimmedText(map.value(QStringLiteral("deviceId")));
    entry.tableId = trimmedText(map.value(QStringLiteral("tableId")));
    entry.ticketLabel = trimmedText(map.value(QStringLiteral("ticketLabel")));
    entry.ticketKind = trimmedText(map.value(QStringLiteral("ticketKind")));
    // Missing or unparseable creation and update times become now, whereas the scheduled time
    // below stays absent.
    entry.createdAt = readInstant(map.value(QStringLiteral("createdAt"))).value_or(now);
    entry.updatedAt = readInstant(map.value(QStringLiteral("updatedAt"))).value_or(now);
    entry.scheduledAt = readInstant(map.value(QStringLiteral("scheduledAt")));
    entry.attempts = readAttempts(map.value(QStringLiteral("attempts")));
    entry.status = PrinterQueuedJobStatus::fromStorageKey(map.value(QStringLiteral("status")).toText());
    entry.sourceLineIds = readSourceLineIds(map.value(QStringLiteral("sourceLineIds")));
    entry.successMessage = trimmedText(map.value(QStringLiteral("successMessage")));
    entry.lastMessage = trimmedText(map.value(QStringLiteral("lastMessage")));
    return entry;
}

PrinterQueuedJob PrinterQueuedJob::fromPrintJob(const PrintJob &job, Instant now)
{
    // The device shown is the one that claimed the job, not a payload field.
    docdb::Map entry{
        {QStringLiteral("id"), job.printJobId},
        {QStringLiteral("role"), job.payload.value(QStringLiteral("role"))},
        {QStringLiteral("bytesBase64"), job.payload.value(QStringLiteral("bytesBase64"))},
        {QStringLiteral("document"), job.payload.value(QStringLiteral("document"))},
        {QStringLiteral("deviceId"), optionalText(job.claimedBy)},
        {QStringLiteral("sourceLineIds"), job.payload.value(QStringLiteral("sourceLineIds"))},
    };
    for (const QString &key : {QStringLiteral("tableId"), QStringLiteral("ticketLabel"), QStringLiteral("ticketKind"),
                               QStringLiteral("successMessage")})
        entry.insert(key, job.payload.value(key));
    // The time passed in only fills the created and updated fields, which are overwritten below.
    PrinterQueuedJob projected = fromMap(entry, job.printJobId, now);
    // fromMap trims ids, so the job's exact id is put back.
    projected.id = job.printJobId;
    projected.createdAt = job.createdAt;
    projected.updatedAt = job.updatedAt;
    projected.scheduledAt = job.effectiveScheduledAt();
    projected.attempts = job.retryCount;
    projected.status = queuedStatusOf(job.status);
    if (job.status == PrintJobStatus::printed) {
        // Only a null message gets the default text; an empty one stays empty.
        const docdb::Value success = job.payload.value(QStringLiteral("successMessage"));
        projected.lastMessage = success.isNull() ? QStringLiteral("Ticket imprime.") : success.toText();
    } else {
        // Until it is printed, a job shows its last error here, if there is one.
        projected.lastMessage = job.lastError;
    }
    return projected;
}

// Statuses that queuedStatusOf folded into pending come back as plain pending. The last message
// lands in lastError for a sent entry too, and the payload keeps its default.
PrintJob PrinterQueuedJob::asPrintJob() const
{
    PrintJob job;
    job.printJobId = id;
    job.status = status == PrinterQueuedJobStatus::sent
        ? PrintJobStatus::printed
        : (status == PrinterQueuedJobStatus::failed ? PrintJobStatus::failed : PrintJobStatus::pending);
    job.retryCount = attempts;
    job.createdAt = createdAt;
    job.updatedAt = updatedAt;
    job.scheduledAt = scheduledAt;
    job.lastError = lastMessage;
    return job;
}

} // namespace printing
