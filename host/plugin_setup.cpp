/*
 * Fills the registry from the configuration, handing over ownership of each plug-in as it goes.
 */
#include "host/plugin_setup.h"

#include "host/backend_factory.h"
#include "host/build_options.h"
#include "platform/plugins/desktop/clipboard_share_plugin.h"
#include "platform/plugins/desktop/desktop_url_launcher_plugin.h"
#include "platform/plugins/plugin_registry.h"

namespace host {

void registerHostPlugins(plugins::PluginRegistry &registry, const HostConfig &config)
{
    // Both backend plug-ins are made before the first registration, so an exception here leaves
    // the registry as it was.
    BackendPlugins backend = createBackendPlugins(config);
    registry.registerDatabase(std::move(backend.database));
    registry.registerAuthentication(std::move(backend.authentication));
    registry.registerCore(std::make_unique<plugins::CorePlugin>(buildCloudOptions(), config.dataDir));
    registry.registerShare(std::make_unique<plugins::ClipboardSharePlugin>());
    registry.registerUrlLauncher(std::make_unique<plugins::DesktopUrlLauncherPlugin>());
}

} // namespace host
