#pragma once

#include "host/core/native_plugins.h"
#include "host/qt/host_config.h"

namespace host {

// The five native plug-ins of this build, made from the configuration; each registers
// itself through a QtPluginRegistrar. Throws HostConfigError when the database address
// is not served by this build, before anything is registered.
NativePlugins nativePluginsFor(const HostConfig &config);

} // namespace host
