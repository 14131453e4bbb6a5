#pragma once

#include "platform/state/provider.h"

namespace core {

// Whether the document store reaches its server, as it changes; always true for a store
// without a server (one file on this machine).
extern const state::StreamProvider<bool> serverReachProvider;

} // namespace core
