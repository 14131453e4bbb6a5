#pragma once

#include "host/qt/host_config.h"
#include "platform/plugins/authentication_plugin.h"
#include "platform/plugins/database_plugin.h"

#include <memory>
#include <optional>

namespace host {

struct BackendPlugins {
    std::unique_ptr<plugins::DatabasePlugin> database;
    std::unique_ptr<plugins::AuthenticationPlugin> authentication;
};

// The one place where ORVANEL_DATABASE picks the backend; throws HostConfigError
// for an address no backend of this build serves.
BackendPlugins createBackendPlugins(const HostConfig &config);

// The absolute path of the SQLite file ORVANEL_DATABASE names (or the default one); none for
// the document server. Throws HostConfigError for an empty sqlite: path.
std::optional<QString> embeddedDatabaseFile(const HostConfig &config);

} // namespace host
