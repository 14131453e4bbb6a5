#pragma once

#include "host/core/engine_project.h"
#include "host/core/host_life_cycle.h"
#include "host/core/native_plugins.h"
#include "host/qt/qt_view_controller.h"

#include <memory>

namespace host {

// The main window on this system: the engine's view in a window of its own, the native
// plug-ins registered into the engine, the window shown until it is closed.
class QtHost {
public:
    QtHost(QtEngineLibrary &library, EngineProject project, NativePlugins plugins);
    ~QtHost();

    // False, with the window never shown, when the engine or its view cannot be made.
    bool open();
    // Runs until the window is closed; the program's exit code.
    int run();

    const HostLifeCycle &lifeCycle() const { return m_lifeCycle; }

private:
    QtEngineLibrary &m_library;
    EngineProject m_project;
    NativePlugins m_plugins;
    std::unique_ptr<QtViewController> m_controller;
    HostLifeCycle m_lifeCycle;
};

} // namespace host
