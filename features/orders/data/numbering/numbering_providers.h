#pragma once

#include "lease_service.h"

#include "platform/state/provider.h"

#include <memory>

namespace numbering {

// Rebuilt when the active restaurant changes.
extern const state::Provider<std::shared_ptr<LeaseService>> leaseServiceProvider;

} // namespace numbering
