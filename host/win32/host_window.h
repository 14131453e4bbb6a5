#pragma once

#include "host/core/engine_project.h"
#include "host/core/host_life_cycle.h"
#include "host/core/view_controller.h"
#include "host/win32/win32_window.h"

#include <memory>

namespace host {

// The main window with the UI engine in it: the engine's view fills the client area, the
// native plug-ins are registered, and the window shows once the engine has drawn a frame.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(const EngineProject &project);
    ~HostWindow() override;

    HostWindowState State() const { return m_lifeCycle.state(); }

protected:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnOpened() override;
    void OnClosing() override;

private:
    EngineProject m_project;
    std::unique_ptr<ViewController> m_controller;
    HostLifeCycle m_lifeCycle;
};

} // namespace host
