#pragma once

#include "features/printing/application/printer_job_queue_providers.h"

namespace gates {

// The print-job queue's start hooks for the lifecycle bootstrap.
// Whether some printer role is usable, so that the queue should start.
inline const auto &printerJobQueueShouldBootstrapProvider = printing::printerJobQueueShouldBootstrapProvider;
// Reading it starts the queue, once per container.
inline const auto &printerJobQueueBootstrapProvider = printing::printerJobQueueBootstrapProvider;

} // namespace gates
