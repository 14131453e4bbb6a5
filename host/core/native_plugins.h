#pragma once

#include <functional>
#include <string>

namespace host {

// What a plug-in gets from the engine to register itself; each engine defines its own.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
};

// The engine as plug-in registry: a registrar per plug-in name, none while the engine is not running.
class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual PluginRegistrar *registrarForPlugin(const std::string &pluginName) = 0;
};

struct NativePlugin {
    std::string registrarName;
    std::function<void(PluginRegistrar &)> registerWith;
};

// The five native plug-ins the application's channels need; each build supplies its own.
struct NativePlugins {
    NativePlugin documentDatabase;
    NativePlugin authentication;
    NativePlugin core;
    NativePlugin share;
    NativePlugin urlLauncher;
};

// Registers the plug-ins in their fixed order: document database, authentication, core,
// share, URL launcher. A plug-in the engine has no registrar for is left out.
void RegisterNativePlugins(PluginRegistry &engine, const NativePlugins &plugins);

} // namespace host
