#pragma once

#include "keep_awake.h"

#include "platform/state/provider.h"

#include <memory>

namespace keepawake {

// The desktop's screen-saver inhibition when there is one; nothing otherwise.
extern const state::Provider<std::shared_ptr<KeepAwake>> keepAwakeProvider;

} // namespace keepawake
