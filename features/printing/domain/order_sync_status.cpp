/*
 * Sums up print jobs per order and keeps a bounded set of the jobs changed last.
 * buildOrderSyncStatuses folds each job into its order's status and asks printJobRole where a
 * failed job belongs. RecentPrintJobs holds the jobs in a hash by id and their sort keys in an
 * ordered set. The two must change together, since latest walks the set and looks each job up in
 * the hash.
 */
#include "order_sync_status.h"

#include <algorithm>

namespace printing {

size_t qHash(const OrderSyncUiStatus &status, size_t seed)
{
    // The -1 stands for no schedule. A real instant of -1 would merely collide, as equality
    // compares the optional itself.
    return qHashMulti(seed, status.pendingCount, status.failedCount, status.claimedCount, status.failedBarCount,
                      status.failedCuisineCount, status.failedCaisseCount, status.failedWithoutRoleCount,
                      status.scheduledCount, status.nextScheduledAt ? status.nextScheduledAt->micros : -1);
}

std::optional<PrinterRole> printJobRole(const PrintJob &job)
{
    const QString stored = job.payload.value(QStringLiteral("role")).toText().trimmed();
    for (const PrinterRole::Value role : PrinterRole::values) {
        if (PrinterRole(role).storageValue() == stored)
            return PrinterRole(role);
    }
    // The order of these tests decides when several names occur: a target of "caisse-bar" gives
    // bar, because bar is sought first.
    const QString described = (job.type + QLatin1Char(' ') + job.targetPrinterId).toLower().trimmed();
    if (described.contains(QLatin1String("bar")))
        return PrinterRole(PrinterRole::bar);
    if (described.contains(QLatin1String("cuisine")))
        return PrinterRole(PrinterRole::cuisine);
    if (described.contains(QLatin1String("caisse")))
        return PrinterRole(PrinterRole::caisse);
    return std::nullopt;
}

QMap<QString, OrderSyncUiStatus> buildOrderSyncStatuses(const QList<PrintJob> &jobs, Instant now)
{
    QMap<QString, OrderSyncUiStatus> statuses;
    for (const PrintJob &job : jobs) {
        const QString orderId = job.orderId.trimmed();
        if (orderId.isEmpty())
            continue;
        OrderSyncUiStatus status = statuses.value(orderId);
        const bool failed = job.status == PrintJobStatus::failed;
        const auto schedule = job.effectiveScheduledAt();
        // At 12:00, a pending job scheduled for 12:00 is due and raises pendingCount, while one
        // for 12:01 raises scheduledCount and may become nextScheduledAt.
        const bool due = !schedule || *schedule <= now;
        const bool future = job.status == PrintJobStatus::pending && schedule && *schedule > now;
        if (future && (!status.nextScheduledAt || *schedule < *status.nextScheduledAt))
            status.nextScheduledAt = schedule;

        // A claimed job that is due counts here and in claimedCount; one claimed ahead of its
        // schedule counts in claimedCount alone.
        if (due && (job.status == PrintJobStatus::pending || job.status == PrintJobStatus::claimed))
            ++status.pendingCount;
        if (job.status == PrintJobStatus::claimed)
            ++status.claimedCount;
        if (future)
            ++status.scheduledCount;
        if (failed) {
            ++status.failedCount;
            const auto role = printJobRole(job);
            if (!role)
                ++status.failedWithoutRoleCount;
            else if (*role == PrinterRole::bar)
                ++status.failedBarCount;
            else if (*role == PrinterRole::cuisine)
                ++status.failedCuisineCount;
            else
                ++status.failedCaisseCount;
        }
        statuses.insert(orderId, status);
    }
    return statuses;
}

void RecentPrintJobs::apply(const QList<std::pair<QString, PrintJob>> &changed, const QStringList &removedIds)
{
    // The set's key is rebuilt from the stored job's change time, so it must be erased before the
    // hash entry that holds that time.
    const auto drop = [this](const QString &id) {
        if (const auto found = m_jobs.constFind(id); found != m_jobs.cend()) {
            m_order.erase(Key{found->updatedAt.micros, id});
            m_jobs.erase(found);
        }
    };
    for (const QString &id : removedIds)
        drop(id);
    for (const auto &[id, job] : changed) {
        // Without this, a job whose change time moves from 10:00 to 10:05 would leave two keys for
        // one id.
        drop(id);
        m_jobs.insert(id, job);
        m_order.insert(Key{job.updatedAt.micros, id});
    }
    // The last key is the oldest change. An evicted job does not return when others are removed,
    // only when apply receives it again.
    while (m_jobs.size() > m_kept) {
        const auto oldest = std::prev(m_order.end());
        m_jobs.remove(oldest->id);
        m_order.erase(oldest);
    }
}

QList<PrintJob> RecentPrintJobs::latest(int count) const
{
    QList<PrintJob> jobs;
    jobs.reserve(std::min<qsizetype>(count, m_jobs.size()));
    for (auto it = m_order.cbegin(); it != m_order.cend() && jobs.size() < count; ++it)
        jobs.append(m_jobs.value(it->id));
    return jobs;
}

} // namespace printing
