#pragma once

#include "printer_job_queue_service.h"

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <memory>

namespace printing {

// Rebuilt, the previous service disposed, when a watched provider (the restaurant) changes.
extern const state::Provider<std::shared_ptr<PrinterJobQueueService>> printerJobQueueServiceProvider;
// Reading it starts the queue without waiting (the start-up hook reads it once).
extern const state::Provider<bool> printerJobQueueBootstrapProvider;
// True when some role has its printer enabled with connection details.
extern const state::FutureProvider<bool> printerJobQueueShouldBootstrapProvider;
// The local list, live, while a user is signed in with a restaurant; otherwise one empty list.
extern const state::StreamProvider<QList<PrinterQueuedJob>> printerQueuedJobsProvider;
// One order's entries, live, most recently updated first: read by table from the local list.
extern const state::StreamFamilyProvider<QList<PrinterQueuedJob>, QString> printerQueuedJobsOfTableStreamProvider;
// The same, empty while loading or failed.
extern const state::FamilyProvider<QList<PrinterQueuedJob>, QString> printerQueuedJobsForTableProvider;

} // namespace printing
