#pragma once

#include "app/startup/startup_steps.h"

#include <QObject>

#include <memory>

class QQuickView;

namespace core {
class TimerFactory;
}

namespace plugins {
class PluginRegistry;
}

namespace state {
class ProviderContainer;
}

namespace app {

// Everything the entry point sets up in the window: the error hooks, the start-up
// sequence with its screens, and the provider container once start-up has completed.
class AppFrame : public QObject {
    Q_OBJECT

public:
    AppFrame(plugins::PluginRegistry &registry, QQuickView &window);
    ~AppFrame() override;

    // Loads the start-up view into the window and starts the steps; false when the view cannot load.
    bool start();

private:
    void installErrorHooks();
    void createProviderContainer();

    plugins::PluginRegistry &m_registry;
    QQuickView &m_window;
    std::unique_ptr<core::TimerFactory> m_timers;
    StartupServices m_services;
    StartupSequence *m_sequence = nullptr;
    std::unique_ptr<state::ProviderContainer> m_providers;
};

} // namespace app
