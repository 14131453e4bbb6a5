#pragma once

#include "host/qt/host_config.h"
#include "platform/plugins/authentication_plugin.h"
#include "platform/plugins/database_plugin.h"

#include <memory>

namespace host {

struct BackendPlugins {
    std::unique_ptr<plugins::DatabasePlugin> database;
    std::unique_ptr<plugins::AuthenticationPlugin> authentication;
};

// The one place where ORVANEL_DATABASE picks the backend; throws HostConfigError
// for an address no backend of this build serves.
BackendPlugins createBackendPlugins(const HostConfig &config);

} // namespace host
