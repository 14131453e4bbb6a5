#include "order_sync_status.h"

namespace printing {

size_t qHash(const OrderSyncUiStatus &status, size_t seed)
{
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
        const bool due = !schedule || *schedule <= now;
        const bool future = job.status == PrintJobStatus::pending && schedule && *schedule > now;
        if (future && (!status.nextScheduledAt || *schedule < *status.nextScheduledAt))
            status.nextScheduledAt = schedule;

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

} // namespace printing
