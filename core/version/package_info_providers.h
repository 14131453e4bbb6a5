#pragma once

#include "core/version/package_info.h"

#include "platform/state/provider.h"

namespace core {

// The running build's version (the product version the build carries).
extern const state::FutureProvider<PackageInfo> packageInfoProvider;

} // namespace core
