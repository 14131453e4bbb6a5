/*
 * Turns stored job documents into jobs, reusing an earlier result while the document's data equals
 * the copy kept beside it. keepOnly and forgetUpdatedBefore trim what decode has kept.
 */
#include "print_job_decoder.h"

#include <limits>

namespace printing {

namespace {

// Stands for an unreadable date while decoding: such a job reads `now` each time.
constexpr Instant kUnreadable{std::numeric_limits<qint64>::min()};

} // namespace

PrintJob PrintJobDecoder::decode(const QString &id, const docdb::Map &data, Instant now)
{
    if (const auto found = m_decoded.constFind(id); found != m_decoded.constEnd() && found->data == data)
        return found->job;
    const PrintJob job = PrintJob::fromMap(data, kUnreadable);
    // The sentinel reveals a date that fell back, so the job is read again with the real `now`.
    // Keeping it would freeze that moment as its date.
    if (job.createdAt == kUnreadable || job.updatedAt == kUnreadable) {
        m_decoded.remove(id);
        return PrintJob::fromMap(data, now);
    }
    if (job.status == PrintJobStatus::printed || job.status == PrintJobStatus::cancelled)
        m_decoded.remove(id);
    else
        m_decoded.insert(id, Decoded{data, job});
    return job;
}

void PrintJobDecoder::keepOnly(const QSet<QString> &ids)
{
    m_decoded.removeIf([&ids](const auto &entry) { return !ids.contains(entry.key()); });
}

void PrintJobDecoder::forgetUpdatedBefore(Instant cutOff)
{
    m_decoded.removeIf([cutOff](const auto &entry) { return entry.value().job.updatedAt < cutOff; });
}

} // namespace printing
