/*
 * Turns the set of plug-ins into registration calls on the engine, walking pointers so that no
 * callback is copied.
 */
#include "host/core/native_plugins.h"

namespace host {

void RegisterNativePlugins(PluginRegistry &engine, const NativePlugins &plugins)
{
    for (const NativePlugin *plugin :
         {&plugins.documentDatabase, &plugins.authentication, &plugins.core, &plugins.share, &plugins.urlLauncher}) {
        PluginRegistrar *registrar = engine.registrarForPlugin(plugin->registrarName);
        // Calling an empty std::function would throw, hence the second test.
        if (registrar && plugin->registerWith)
            plugin->registerWith(*registrar);
    }
}

} // namespace host
