#pragma once

#include "print_job.h"

#include "features/catalog/domain/printer_role.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <limits>
#include <optional>
#include <set>
#include <utility>

namespace printing {

using catalog::PrinterRole;

// What the order screens show of an order's print jobs; all zero for an order without jobs.
struct OrderSyncUiStatus {
    int pendingCount = 0;
    int failedCount = 0;
    int claimedCount = 0;
    int failedBarCount = 0;
    int failedCuisineCount = 0;
    int failedCaisseCount = 0;
    int failedWithoutRoleCount = 0;
    int scheduledCount = 0;
    std::optional<Instant> nextScheduledAt = {};

    bool hasAnySignal() const { return pendingCount > 0 || failedCount > 0 || scheduledCount > 0; }

    friend bool operator==(const OrderSyncUiStatus &, const OrderSyncUiStatus &) = default;
};

size_t qHash(const OrderSyncUiStatus &status, size_t seed = 0);

// The role a job prints for: its payload's exact role text, else a role named in its type
// or target printer, else none.
std::optional<PrinterRole> printJobRole(const PrintJob &job);

// The most recently updated jobs, kept from the jobs that change: a change costs what
// changed, not the jobs kept. In the order of a read of every job: latest change first,
// then by document id.
class RecentPrintJobs {
public:
    // Keeps the `kept` jobs changed last: a page showing fewer needs no older one, and a
    // busy day's window is not held decoded whole.
    explicit RecentPrintJobs(int kept = std::numeric_limits<int>::max()) : m_kept(kept) {}
    // Jobs by document id: those that entered or changed, and those gone.
    void apply(const QList<std::pair<QString, PrintJob>> &changed, const QStringList &removedIds);
    QList<PrintJob> latest(int count) const;
    qsizetype size() const { return m_jobs.size(); }

private:
    struct Key {
        qint64 updatedAtMicros;
        QString id;
        friend bool operator<(const Key &a, const Key &b)
        {
            return a.updatedAtMicros != b.updatedAtMicros ? a.updatedAtMicros > b.updatedAtMicros : a.id < b.id;
        }
    };
    int m_kept;
    QHash<QString, PrintJob> m_jobs;
    std::set<Key> m_order;
};

// The status of every order that has a job in the list, seen at `now`.
QMap<QString, OrderSyncUiStatus> buildOrderSyncStatuses(const QList<PrintJob> &jobs, Instant now);

} // namespace printing
