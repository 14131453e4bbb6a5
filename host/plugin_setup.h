#pragma once

#include "host/host_config.h"

namespace plugins {
class PluginRegistry;
}

namespace host {

// Builds the five native plug-ins from the configuration and registers them in
// their fixed order: database, authentication, core, share, URL launcher.
// Throws HostConfigError when the database address is not served by this build.
void registerHostPlugins(plugins::PluginRegistry &registry, const HostConfig &config);

} // namespace host
