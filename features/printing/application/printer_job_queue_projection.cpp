/*
 * Turns a print job, as read from the shared store, into its entry in the local box, and marks the
 * order lines of a printed job as sent. project first asks isProjected whether there is anything
 * to do, then gathers additions and removals, applies them in a single write and remembers a
 * digest of the job. Repeated work is avoided in two ways: by the digests, which live in memory,
 * and by the markers kept in the box, which still answer when the digests are gone.
 */
#include "printer_job_queue_projection.h"

#include "printer_job_queue_failure.h"

#include "features/orders/application/room_sessions_access.h"
#include "features/printing/domain/box_value.h"
#include "features/printing/domain/printed_line_rule.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value_codec.h"

#include <QJsonDocument>

#include <algorithm>

namespace printing {

namespace {

QByteArray compactJson(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

// Compares the JSON text rather than the variants, so a number stored as a 64-bit integer equals
// the same number held as an int. QVariantMap keeps its keys sorted, which makes equal content
// give equal text.
bool sameEntry(const QVariant &stored, const QVariantMap &next)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return false;
    const QByteArray before = compactJson(stored);
    const QByteArray after = compactJson(next);
    return !before.isEmpty() && !after.isEmpty() && before == after;
}

// Of the job's whole stored form; nullopt when it cannot be encoded (never taken as projected).
std::optional<size_t> digestOf(const PrintJob &job)
{
    try {
        return qHash(docdb::ValueCodec::encode(job.toMap()));
    } catch (const docdb::CloudError &) {
        return std::nullopt;
    }
}

} // namespace

PrinterJobQueueProjection::PrinterJobQueueProjection(std::shared_ptr<PrinterJobQueueBox> box,
                                                     std::shared_ptr<orders::RoomSessionsAccess> orders,
                                                     std::shared_ptr<const core::Clock> clock)
    : m_box(std::move(box)), m_orders(std::move(orders)), m_clock(std::move(clock))
{
}

Instant PrinterJobQueueProjection::now() const
{
    return Instant{m_clock->nowMicros()};
}

bool PrinterJobQueueProjection::isSettledInBox(const PrintJob &job) const
{
    // The same retention test as in project: an older printed job is not settled here, so that
    // project can take out an entry still left for it.
    if (job.status != PrintJobStatus::printed
        || job.updatedAt.micros <= now().micros - PrinterJobQueueBox::sentRetentionMicros)
        return false;
    const std::optional<Instant> sent = m_box->sentUpdatedAt(job.printJobId);
    // A job changed since its entry was written has another updatedAt and is projected again. A
    // missing reconciled marker means its lines may still need marking, and a hidden marker that
    // the entry may still have to go.
    return sent && *sent == job.updatedAt && m_box->hasMarker(PrinterJobQueueBox::reconciledPrefix, job.printJobId)
        && !m_box->hasMarker(PrinterJobQueueBox::sentUnconfirmedPrefix, job.printJobId)
        && !m_box->hasMarker(PrinterJobQueueBox::hiddenSentPrefix, job.printJobId);
}

bool PrinterJobQueueProjection::isProjected(const PrintJob &job) const
{
    if (m_box->isOpen() && isSettledInBox(job))
        return true;
    const auto last = m_projected.constFind(job.printJobId);
    // A matching digest is not enough: if the entry has been removed from the box, the job has to
    // be projected again to restore it.
    if (!m_box->isOpen() || last == m_projected.constEnd() || !m_box->containsKey(job.printJobId))
        return false;
    const std::optional<size_t> digest = digestOf(job);
    return digest && *digest == *last;
}

void PrinterJobQueueProjection::forget(const QStringList &keys)
{
    for (const QString &key : keys)
        m_projected.remove(key);
}

void PrinterJobQueueProjection::clear()
{
    m_projected.clear();
}

QCoro::Task<void> PrinterJobQueueProjection::project(PrintJob job)
{
    const Self self = shared_from_this();
    const std::shared_ptr<PrinterJobQueueBox> box = self->m_box;
    if (!box->isOpen())
        co_return;
    const QString id = job.printJobId;
    if (self->isProjected(job))
        co_return;
    ++self->m_projections;
    // A marker of a sent ticket is done with once the job is recorded or cancelled.
    QStringList removals;
    if ((job.status == PrintJobStatus::printed || job.status == PrintJobStatus::cancelled)
        && box->hasMarker(PrinterJobQueueBox::sentUnconfirmedPrefix, id))
        removals.append(PrinterJobQueueBox::sentUnconfirmedPrefix + id.trimmed());
    QVariantMap puts;
    bool linesStillToMark = false;
    if (job.status == PrintJobStatus::printed
        && job.updatedAt.micros <= self->now().micros - PrinterJobQueueBox::sentRetentionMicros) {
        // Past the sent entries' retention, a printed job neither comes back into the lists
        // nor costs another read of its order; an entry still waiting for it goes.
        removals.append(id);
    } else if (job.status == PrintJobStatus::printed) {
        bool reconciled = false;
        try {
            auto reconciling =
                self->markPrintedSourceLinesAsSent(job, queuedRoleFromValue(job.payload.value(QStringLiteral("role"))));
            reconciled = co_await reconciling;
        } catch (...) {
            // The server away (a ticket printed meanwhile): its lines are marked at a later
            // projection, as for an order not found. Not remembered as projected: the later
            // one may be of the very same job, handed to the store unchanged.
            if (!isStoreOutOfReach(std::current_exception()))
                throw;
            linesStillToMark = true;
        }
        // Recorded after the lines were updated. If the process stops in between, the next
        // projection goes through the lines again instead of skipping them.
        if (reconciled)
            puts.insert(PrinterJobQueueBox::reconciledPrefix + id.trimmed(), toLocalIsoText(self->now()));
        // Entries cleared or deleted by the user stay away, although the job itself remains
        // printed in the shared store.
        if (box->hasMarker(PrinterJobQueueBox::hiddenSentPrefix, id))
            removals.append(id);
    }
    if (job.status == PrintJobStatus::cancelled)
        removals.append(id);
    // The box may have been closed while the order was being read or updated.
    if (!box->isOpen())
        co_return;
    // An id due for removal gets no new entry, so the same key is not in both halves of the write.
    // An entry that would not change is not rewritten either.
    if (!removals.contains(id)) {
        const QVariantMap next = toBoxValue(PrinterQueuedJob::fromPrintJob(job, self->now()).toMap()).toMap();
        if (!sameEntry(box->get(id), next))
            puts.insert(id, next);
    }
    // Keys that are not in the box are dropped, so that a cancelled job without an entry ends up
    // with nothing to write.
    removals.removeIf([&box](const QString &key) { return !box->containsKey(key); });
    if (!puts.isEmpty() || !removals.isEmpty()) {
        auto writing = box->write(puts, removals, kvstore::Persistence::survivesProcessCrash);
        co_await writing;
    }
    // Remembered after the write, so a write that throws is tried again. The box is checked once
    // more because it may have closed during the wait.
    if (box->isOpen() && !linesStillToMark) {
        if (const std::optional<size_t> digest = digestOf(job))
            self->m_projected.insert(id, *digest);
        else
            self->m_projected.remove(id);
    }
}

QCoro::Task<bool> PrinterJobQueueProjection::markPrintedSourceLinesAsSent(PrintJob job, PrinterRole role)
{
    const Self self = shared_from_this();
    const QString id = job.printJobId.trimmed();
    // The lines were dealt with earlier, so there is no marker to write.
    if (self->m_box->hasMarker(PrinterJobQueueBox::reconciledPrefix, id))
        co_return false;
    const QString orderId = job.orderId.trimmed();
    const QStringList lineIds = readSourceLineIds(job.payload.value(QStringLiteral("sourceLineIds")));
    // A caisse ticket, or a job without an order or source lines, has nothing to mark. It skips to
    // the end and still counts as reconciled.
    if (role != PrinterRole::caisse && !orderId.isEmpty() && !lineIds.isEmpty()) {
        // The job's order alone: reading every order for each printed ticket costs more with
        // every evening kept.
        auto reading = self->m_orders->readTable(orderId);
        std::optional<orders::RoomTableState> order = co_await reading;
        // A table merged while its ticket waited: its lines are on the table it joined.
        for (int hop = 0; hop < 8 && order && order->mergedIntoTableId; ++hop) {
            // Follows the merges one table at a time: if A joined B and B joined C, two reads end
            // at C. The limit of 8 ends the walk even if tables point at one another in a circle.
            auto readingHolder = self->m_orders->readTable(*order->mergedIntoTableId);
            std::optional<orders::RoomTableState> holder = co_await readingHolder;
            // The table joined cannot be found, so the last one that was found is used.
            if (!holder)
                break;
            order = std::move(holder);
        }
        if (!order)
            co_return false;
        const QString holderId = order->id;
        // Without a qualifying line the order is not updated, but the job still counts as
        // reconciled.
        const bool anyQualifies = std::any_of(order->lines.cbegin(), order->lines.cend(), [&](const auto &line) {
            return shouldMarkLineAsSentForPrintedJob(line, role, lineIds);
        });
        if (anyQualifies) {
            const QString action = QStringLiteral("mark_printed_job_lines_") + role.storageValue() + QStringLiteral("_as_sent");
            // Builds the lines from the state handed to it, not from the order read above, which
            // may have changed since.
            auto updating = self->m_orders->updateTable(action, holderId, [role, lineIds](const orders::RoomTableState &state) {
                QList<orders::RoomOrderLine> lines;
                lines.reserve(state.lines.size());
                for (const orders::RoomOrderLine &line : state.lines)
                    lines.append(markLineAsSentForPrintedJob(line, role, lineIds));
                return state.copyWith({.lines = lines});
            });
            co_await updating;
        }
    }
    // A blank id cannot carry a marker of its own, so none is asked for.
    co_return !id.isEmpty();
}

} // namespace printing
