#pragma once

#include "platform/state/provider.h"

namespace gates {

// Hooks of the print-job queue for the lifecycle bootstrap. Printing is not built yet:
// no printer role is ever configured and starting the queue does nothing. The printing
// layer replaces both (overrideWith) once it exists.
// Whether printers are configured, so that the queue should start.
extern const state::FutureProvider<bool> printerJobQueueShouldBootstrapProvider;
// Reading it starts the queue, once per container.
extern const state::Provider<bool> printerJobQueueBootstrapProvider;

} // namespace gates
