#pragma once

#include "print_job.h"

#include "features/catalog/domain/printer_role.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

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

// The status of every order that has a job in the list, seen at `now`.
QMap<QString, OrderSyncUiStatus> buildOrderSyncStatuses(const QList<PrintJob> &jobs, Instant now);

} // namespace printing
