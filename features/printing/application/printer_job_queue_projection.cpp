#include "printer_job_queue_service.h"

#include "features/orders/application/room_sessions_access.h"
#include "features/printing/domain/box_value.h"
#include "features/printing/domain/printed_line_rule.h"

#include <QJsonDocument>

#include <algorithm>
#include <limits>

namespace printing {

namespace {

QByteArray compactJson(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

// Stands for an unreadable date in a decoded entry: it reads as now each time.
constexpr Instant kUndated{std::numeric_limits<qint64>::min()};

bool sameEntry(const QVariant &stored, const QVariantMap &next)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return false;
    const QByteArray before = compactJson(stored);
    const QByteArray after = compactJson(next);
    return !before.isEmpty() && !after.isEmpty() && before == after;
}

} // namespace

const PrinterJobQueueService::DecodedKey &PrinterJobQueueService::decodedKey(const QString &key) const
{
    auto found = m_decoded.find(key);
    if (found != m_decoded.end())
        return *found;
    DecodedKey decoded;
    const QVariant value = m_box ? m_box->get(key) : QVariant();
    if (value.typeId() == QMetaType::QVariantMap)
        decoded.entry = PrinterQueuedJob::fromMap(fromBoxMap(value.toMap()), key, kUndated);
    else if (value.typeId() == QMetaType::QString)
        decoded.markerWrittenAt = parseIsoInstant(value.toString());
    return *m_decoded.insert(key, decoded);
}

std::optional<PrinterQueuedJob> PrinterJobQueueService::entryFor(const QString &key) const
{
    if (!m_box)
        return std::nullopt;
    std::optional<PrinterQueuedJob> entry = decodedKey(key).entry;
    if (entry && (entry->createdAt == kUndated || entry->updatedAt == kUndated)) {
        const Instant current = now();
        if (entry->createdAt == kUndated)
            entry->createdAt = current;
        if (entry->updatedAt == kUndated)
            entry->updatedAt = current;
    }
    return entry;
}

void PrinterJobQueueService::watchBoxChanges()
{
    const std::weak_ptr<PrinterJobQueueService> weak = weak_from_this();
    m_boxChanges = QObject::connect(m_box.get(), &kvstore::Box::changed, m_box.get(), [weak](const QString &key) {
        if (const Self queue = weak.lock())
            queue->reindexKey(key);
    });
    for (const QString &key : m_box->keys())
        reindexKey(key);
}

void PrinterJobQueueService::reindexKey(const QString &key)
{
    m_decoded.remove(key);
    m_unsentKeys.remove(key);
    for (const QString &line : m_linesOfSentKey.take(key)) {
        const auto holders = m_sentKeysByLine.find(line);
        if (holders == m_sentKeysByLine.end())
            continue;
        holders->remove(key);
        if (holders->isEmpty())
            m_sentKeysByLine.erase(holders);
    }
    if (!m_box || key.startsWith(hiddenSentPrefix) || key.startsWith(reconciledPrefix)
        || key.startsWith(sentUnconfirmedPrefix) || !m_box->containsKey(key))
        return;
    const std::optional<PrinterQueuedJob> &entry = decodedKey(key).entry;
    if (!entry)
        return;
    if (entry->status != PrinterQueuedJobStatus::sent) {
        m_unsentKeys.insert(key);
    } else if (!entry->sourceLineIds.isEmpty()) {
        m_linesOfSentKey.insert(key, entry->sourceLineIds);
        for (const QString &line : entry->sourceLineIds)
            m_sentKeysByLine[line].insert(key);
    }
}

bool PrinterJobQueueService::isCoveredByLaterPrintedTicket(const PrintJob &job) const
{
    const PrinterRole role = queuedRoleFromValue(job.payload.value(QStringLiteral("role")));
    const QStringList lineIds = readSourceLineIds(job.payload.value(QStringLiteral("sourceLineIds")));
    if (role == PrinterRole::caisse || lineIds.isEmpty())
        return false;
    return std::all_of(lineIds.cbegin(), lineIds.cend(), [&](const QString &line) {
        const QSet<QString> holders = m_sentKeysByLine.value(line);
        return std::any_of(holders.cbegin(), holders.cend(), [&](const QString &key) {
            const std::optional<PrinterQueuedJob> other = entryFor(key);
            return other && other->id != job.printJobId && other->role == role
                && other->status == PrinterQueuedJobStatus::sent && other->createdAt.micros > job.createdAt.micros;
        });
    });
}

bool PrinterJobQueueService::hasMarker(const QString &prefix, const QString &id) const
{
    return m_box && m_box->containsKey(prefix + id.trimmed());
}

QCoro::Task<void> PrinterJobQueueService::putMarker(QString prefix, QString id, kvstore::Persistence persistence)
{
    const Self self = shared_from_this();
    const QString trimmed = id.trimmed();
    if (!self->m_box || trimmed.isEmpty())
        co_return;
    auto writing = self->m_box->write({{prefix + trimmed, toLocalIsoText(self->now())}}, {}, persistence);
    co_await writing;
}

QCoro::Task<void> PrinterJobQueueService::removeKey(QString key)
{
    const Self self = shared_from_this();
    if (!self->m_box || !self->m_box->containsKey(key))
        co_return;
    auto removing = self->m_box->write({}, {key}, kvstore::Persistence::survivesProcessCrash);
    co_await removing;
}

QList<PrinterQueuedJob> PrinterJobQueueService::snapshotJobs() const
{
    QList<PrinterQueuedJob> entries;
    if (!m_box)
        return entries;
    for (const QString &key : m_box->keys()) {
        if (auto entry = entryFor(key))
            entries.append(std::move(*entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const PrinterQueuedJob &a, const PrinterQueuedJob &b) {
        if (a.status.rank() != b.status.rank())
            return a.status.rank() < b.status.rank();
        return a.updatedAt > b.updatedAt;
    });
    return entries;
}

bool PrinterJobQueueService::isProjected(const PrintJob &job) const
{
    const auto last = m_projected.constFind(job.printJobId);
    return m_box && last != m_projected.constEnd() && *last == job && m_box->containsKey(job.printJobId);
}

QCoro::Task<void> PrinterJobQueueService::syncProjectionForPrintJob(PrintJob job)
{
    const Self self = shared_from_this();
    if (!self->m_box)
        co_return;
    const QString id = job.printJobId;
    if (self->isProjected(job))
        co_return;
    // A marker of a sent ticket is done with once the job is recorded or cancelled.
    QStringList removals;
    if ((job.status == PrintJobStatus::printed || job.status == PrintJobStatus::cancelled)
        && self->hasMarker(sentUnconfirmedPrefix, id))
        removals.append(sentUnconfirmedPrefix + id.trimmed());
    QVariantMap puts;
    if (job.status == PrintJobStatus::printed) {
        // Past the sent entries' retention, a printed job neither comes back into the lists
        // nor costs another read of every order.
        if (job.updatedAt.micros <= self->now().micros - sentRetentionMicros)
            co_return;
        auto reconciling = self->markPrintedSourceLinesAsSent(job, queuedRoleFromValue(job.payload.value(QStringLiteral("role"))));
        if (co_await reconciling)
            puts.insert(reconciledPrefix + id.trimmed(), toLocalIsoText(self->now()));
        if (self->hasMarker(hiddenSentPrefix, id))
            removals.append(id);
    }
    if (job.status == PrintJobStatus::cancelled)
        removals.append(id);
    if (!self->m_box)
        co_return;
    if (!removals.contains(id)) {
        const QVariantMap next = toBoxValue(PrinterQueuedJob::fromPrintJob(job, self->now()).toMap()).toMap();
        if (!sameEntry(self->m_box->get(id), next))
            puts.insert(id, next);
    }
    removals.removeIf([&self](const QString &key) { return !self->m_box->containsKey(key); });
    if (!puts.isEmpty() || !removals.isEmpty()) {
        auto writing = self->m_box->write(puts, removals, kvstore::Persistence::survivesProcessCrash);
        co_await writing;
    }
    if (self->m_box)
        self->m_projected.insert(id, job);
}

QCoro::Task<bool> PrinterJobQueueService::markPrintedSourceLinesAsSent(PrintJob job, PrinterRole role)
{
    const Self self = shared_from_this();
    const QString id = job.printJobId.trimmed();
    if (self->hasMarker(reconciledPrefix, id))
        co_return false;
    const QString orderId = job.orderId.trimmed();
    const QStringList lineIds = readSourceLineIds(job.payload.value(QStringLiteral("sourceLineIds")));
    if (role != PrinterRole::caisse && !orderId.isEmpty() && !lineIds.isEmpty()) {
        auto reading = self->m_c.orders->readTables();
        const QList<orders::RoomTableState> tables = co_await reading;
        const auto find = [&tables](const QString &id) {
            return std::find_if(tables.cbegin(), tables.cend(),
                                [&id](const orders::RoomTableState &table) { return table.id == id; });
        };
        auto order = find(orderId);
        // A table merged while its ticket waited: its lines are on the table it joined.
        for (int hop = 0; hop < 8 && order != tables.cend() && order->mergedIntoTableId; ++hop) {
            const auto holder = find(*order->mergedIntoTableId);
            if (holder == tables.cend())
                break;
            order = holder;
        }
        if (order == tables.cend())
            co_return false;
        const QString holderId = order->id;
        const bool anyQualifies = std::any_of(order->lines.cbegin(), order->lines.cend(), [&](const auto &line) {
            return shouldMarkLineAsSentForPrintedJob(line, role, lineIds);
        });
        if (anyQualifies) {
            const QString action = QStringLiteral("mark_printed_job_lines_") + role.storageValue() + QStringLiteral("_as_sent");
            auto updating = self->m_c.orders->updateTable(action, holderId, [role, lineIds](const orders::RoomTableState &state) {
                QList<orders::RoomOrderLine> lines;
                lines.reserve(state.lines.size());
                for (const orders::RoomOrderLine &line : state.lines)
                    lines.append(markLineAsSentForPrintedJob(line, role, lineIds));
                return state.copyWith({.lines = lines});
            });
            co_await updating;
        }
    }
    co_return !id.isEmpty();
}

} // namespace printing
