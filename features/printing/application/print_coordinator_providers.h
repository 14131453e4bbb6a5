#pragma once

#include "print_coordinator_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace printing {

// Rebuilt with the job store when the active restaurant changes; starts with no flights.
extern const state::Provider<std::shared_ptr<PrintCoordinatorService>> printCoordinatorServiceProvider;

} // namespace printing
