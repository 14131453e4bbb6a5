#pragma once

#include "features/printing/domain/order_sync_status.h"

#include "platform/state/family.h"
#include "platform/state/provider.h"

namespace printing {

// The 80 most recently updated jobs of the restaurant, at every change.
extern const state::StreamProvider<QList<PrintJob>> syncPrintJobsStreamProvider;
// Every order's status; empty while the jobs load or fail.
extern const state::Provider<QMap<QString, OrderSyncUiStatus>> orderSyncStatusByOrderProvider;
// One order's status (all zero without jobs); its listeners hear only changes of its value.
extern const state::FamilyProvider<OrderSyncUiStatus, QString> orderSyncStatusProvider;

constexpr int kOrderSyncJobWindow = 80;
// Jobs kept decoded for it: those shown and a margin for the shown ones that leave the
// followed window (the oldest) before newer ones come.
constexpr int kOrderSyncJobsKept = 4 * kOrderSyncJobWindow;

} // namespace printing
