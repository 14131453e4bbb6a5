#include "printer_job_queue_service.h"

#include "features/orders/application/room_sessions_access.h"
#include "features/printing/domain/box_value.h"
#include "features/printing/domain/printed_line_rule.h"

#include <QJsonDocument>

#include <algorithm>

namespace printing {

namespace {

QByteArray compactJson(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

bool sameEntry(const QVariant &stored, const QVariantMap &next)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return false;
    const QByteArray before = compactJson(stored);
    const QByteArray after = compactJson(next);
    return !before.isEmpty() && !after.isEmpty() && before == after;
}

} // namespace

PrinterQueuedJob PrinterJobQueueService::readEntry(const QVariantMap &map, const QString &key) const
{
    return PrinterQueuedJob::fromMap(fromBoxMap(map), key, now());
}

std::optional<PrinterQueuedJob> PrinterJobQueueService::entryFor(const QString &id) const
{
    if (!m_box)
        return std::nullopt;
    const QVariant value = m_box->get(id);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return readEntry(value.toMap(), id);
}

bool PrinterJobQueueService::hasMarker(const QString &prefix, const QString &id) const
{
    return m_box && m_box->containsKey(prefix + id.trimmed());
}

QCoro::Task<void> PrinterJobQueueService::putMarker(QString prefix, QString id)
{
    const Self self = shared_from_this();
    const QString trimmed = id.trimmed();
    if (!self->m_box || trimmed.isEmpty())
        co_return;
    auto writing = self->m_box->put(prefix + trimmed, toLocalIsoText(self->now()));
    co_await writing;
}

QCoro::Task<void> PrinterJobQueueService::removeKey(QString key)
{
    const Self self = shared_from_this();
    if (!self->m_box || !self->m_box->containsKey(key))
        co_return;
    auto removing = self->m_box->remove(key);
    co_await removing;
}

QList<PrinterQueuedJob> PrinterJobQueueService::snapshotJobs() const
{
    QList<PrinterQueuedJob> entries;
    if (!m_box)
        return entries;
    for (const QString &key : m_box->keys()) {
        const QVariant value = m_box->get(key);
        if (value.typeId() == QMetaType::QVariantMap)
            entries.append(readEntry(value.toMap(), key));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const PrinterQueuedJob &a, const PrinterQueuedJob &b) {
        if (a.status.rank() != b.status.rank())
            return a.status.rank() < b.status.rank();
        return a.updatedAt > b.updatedAt;
    });
    return entries;
}

QCoro::Task<void> PrinterJobQueueService::syncProjectionForPrintJob(PrintJob job)
{
    const Self self = shared_from_this();
    if (!self->m_box)
        co_return;
    const QString id = job.printJobId;
    if (job.status == PrintJobStatus::printed) {
        // Past the sent entries' retention, a printed job neither comes back into the lists
        // nor costs another read of every order.
        if (job.updatedAt.micros <= self->now().micros - sentRetentionMicros)
            co_return;
        if (self->hasMarker(hiddenSentPrefix, id)) {
            auto reconciling = self->markPrintedSourceLinesAsSent(job, queuedRoleFromValue(job.payload.value(QStringLiteral("role"))));
            co_await reconciling;
            auto removing = self->removeKey(id);
            co_await removing;
            co_return;
        }
    }
    if (job.status == PrintJobStatus::cancelled) {
        auto removing = self->removeKey(id);
        co_await removing;
        co_return;
    }
    const PrinterQueuedJob entry = PrinterQueuedJob::fromPrintJob(job, self->now());
    if (job.status == PrintJobStatus::printed) {
        auto reconciling = self->markPrintedSourceLinesAsSent(job, entry.role);
        co_await reconciling;
    }
    if (!self->m_box)
        co_return;
    const QVariantMap next = toBoxValue(entry.toMap()).toMap();
    if (sameEntry(self->m_box->get(id), next))
        co_return;
    auto writing = self->m_box->put(id, next);
    co_await writing;
}

QCoro::Task<void> PrinterJobQueueService::markPrintedSourceLinesAsSent(PrintJob job, PrinterRole role)
{
    const Self self = shared_from_this();
    const QString id = job.printJobId.trimmed();
    if (self->hasMarker(reconciledPrefix, id))
        co_return;
    const QString orderId = job.orderId.trimmed();
    const QStringList lineIds = readSourceLineIds(job.payload.value(QStringLiteral("sourceLineIds")));
    if (role != PrinterRole::caisse && !orderId.isEmpty() && !lineIds.isEmpty()) {
        auto reading = self->m_c.orders->readTables();
        const QList<orders::RoomTableState> tables = co_await reading;
        const auto order = std::find_if(tables.cbegin(), tables.cend(),
                                        [&orderId](const orders::RoomTableState &table) { return table.id == orderId; });
        if (order == tables.cend())
            co_return;
        const bool anyQualifies = std::any_of(order->lines.cbegin(), order->lines.cend(), [&](const auto &line) {
            return shouldMarkLineAsSentForPrintedJob(line, role, lineIds);
        });
        if (anyQualifies) {
            const QString action = QStringLiteral("mark_printed_job_lines_") + role.storageValue() + QStringLiteral("_as_sent");
            auto updating = self->m_c.orders->updateTable(action, orderId, [role, lineIds](const orders::RoomTableState &state) {
                QList<orders::RoomOrderLine> lines;
                lines.reserve(state.lines.size());
                for (const orders::RoomOrderLine &line : state.lines)
                    lines.append(markLineAsSentForPrintedJob(line, role, lineIds));
                return state.copyWith({.lines = lines});
            });
            co_await updating;
        }
    }
    auto marking = self->putMarker(reconciledPrefix, id);
    co_await marking;
}

} // namespace printing
