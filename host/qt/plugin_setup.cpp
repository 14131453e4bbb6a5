/*
 * Prepares the five registrations without running them. The backend is created at once, while the
 * callbacks run later, when the engine supplies a registrar for each name. What they need is
 * therefore captured by value or by shared pointer, and the configuration may be gone by then.
 */
#include "host/qt/plugin_setup.h"

#include "host/qt/backend_factory.h"
#include "host/qt/build_options.h"
#include "host/qt/qt_plugin_registry.h"
#include "platform/plugins/desktop/clipboard_share_plugin.h"
#include "platform/plugins/desktop/desktop_url_launcher_plugin.h"
#include "platform/plugins/plugin_registry.h"

#include <cstdio>
#include <memory>

namespace host {
namespace {

// A registration that hands the application registry to `registerInto`; a registrar of
// another engine registers nothing.
template <typename Register>
NativePlugin qtPlugin(std::string name, Register registerInto)
{
    // The callable is stored by value, since the callback outlives this call.
    return {std::move(name), [registerInto](PluginRegistrar &registrar) {
                // The pointer form of dynamic_cast gives null for another registrar type instead
                // of throwing.
                if (auto *qtRegistrar = dynamic_cast<QtPluginRegistrar *>(&registrar))
                    registerInto(qtRegistrar->registry());
            }};
}

} // namespace

NativePlugins nativePluginsFor(const HostConfig &config)
{
    // The database and the accounts share one backend, made now so that a bad address fails first.
    auto backend = std::make_shared<BackendPlugins>(createBackendPlugins(config));
    // Copied so that the core callback holds no reference to config.
    const QString dataDir = config.dataDir;
    NativePlugins plugins;
    // std::function needs a copyable callable and BackendPlugins holds unique_ptrs, hence the
    // shared pointer. The move empties backend->database, so this registration works once, and the
    // location is then read through the registry.
    plugins.documentDatabase = qtPlugin("orvanel_document_database", [backend](plugins::PluginRegistry &registry) {
        registry.registerDatabase(std::move(backend->database));
        std::fprintf(stderr, "Base de donnees: %s\n", registry.database()->location().toLocal8Bit().constData());
    });
    // Takes the other half of the pair; the backend struct lives until the last callback holding
    // it is gone.
    plugins.authentication = qtPlugin("orvanel_authentication", [backend](plugins::PluginRegistry &registry) {
        registry.registerAuthentication(std::move(backend->authentication));
    });
    plugins.core = qtPlugin("orvanel_core", [dataDir](plugins::PluginRegistry &registry) {
        registry.registerCore(std::make_unique<plugins::CorePlugin>(buildCloudOptions(), dataDir));
    });
    plugins.share = qtPlugin("orvanel_share", [](plugins::PluginRegistry &registry) {
        registry.registerShare(std::make_unique<plugins::ClipboardSharePlugin>());
    });
    plugins.urlLauncher = qtPlugin("orvanel_url_launcher", [](plugins::PluginRegistry &registry) {
        registry.registerUrlLauncher(std::make_unique<plugins::DesktopUrlLauncherPlugin>());
    });
    return plugins;
}

} // namespace host
