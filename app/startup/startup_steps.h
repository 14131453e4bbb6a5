#pragma once

#include "app/startup/startup_sequence.h"

#include <memory>

namespace kvstore {
class KeyValueStore;
}

namespace plugins {
class PluginRegistry;
}

namespace app {

// What the start-up steps make for the rest of the application.
struct StartupServices {
    std::shared_ptr<kvstore::KeyValueStore> keyValueStore;
};

// The five start-up steps over the registered plug-ins, in their order. The
// registry and the services must outlive the steps.
QList<StartupStep> makeStartupSteps(plugins::PluginRegistry &registry, StartupServices &services);

} // namespace app
