#pragma once

#include "features/general_settings/application/package_info.h"

#include "platform/state/provider.h"

namespace general_settings {

// The running build's version (the product version the build carries).
extern const state::FutureProvider<PackageInfo> packageInfoProvider;

} // namespace general_settings
