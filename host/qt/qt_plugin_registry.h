#pragma once

#include "host/core/native_plugins.h"

namespace plugins {
class PluginRegistry;
}

namespace host {

// The registrar every plug-in gets on this system: the registry the application reads.
class QtPluginRegistrar : public PluginRegistrar {
public:
    explicit QtPluginRegistrar(plugins::PluginRegistry &registry) : m_registry(registry) {}
    plugins::PluginRegistry &registry() const { return m_registry; }

private:
    plugins::PluginRegistry &m_registry;
};

// One registry serves every plug-in name.
class QtPluginRegistry : public PluginRegistry {
public:
    explicit QtPluginRegistry(plugins::PluginRegistry &registry) : m_registrar(registry) {}
    PluginRegistrar *registrarForPlugin(const std::string &) override { return &m_registrar; }

private:
    QtPluginRegistrar m_registrar;
};

} // namespace host
