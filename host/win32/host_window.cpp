#include "host/win32/host_window.h"

#include "host/core/native_plugins.h"
#include "host/win32/linked_engine.h"

namespace host {

HostWindow::HostWindow(const EngineProject &project) : m_project(project) {}

HostWindow::~HostWindow()
{
    // The base destructor reaches only the base OnClosing, and destroys the window that
    // holds the engine's view: the engine is released first, while its view still exists.
    m_controller.reset();
}

bool HostWindow::OnOpened()
{
    if (!Win32Window::OnOpened())
        return false;
    const RECT area = ClientArea();
    m_controller = linkedEngineLibrary().createViewController(area.right - area.left, area.bottom - area.top, m_project);
    if (!m_controller || !m_controller->engine() || !m_controller->view())
        return false;
    RegisterNativePlugins(*m_controller->engine(), linkedNativePlugins());
    EmbedContent(static_cast<HWND>(m_controller->view()->nativeWindow()));
    m_lifeCycle.opened();
    m_controller->engine()->setNextFrameCallback([this] {
        if (m_lifeCycle.firstFrameDrawn())
            ShowNormal();
    });
    m_controller->forceRedraw();
    return true;
}

LRESULT HostWindow::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (m_controller) {
        const NativeMessage native{window, message, static_cast<std::uintptr_t>(wparam),
                                   static_cast<std::intptr_t>(lparam)};
        if (const auto result = m_controller->handleTopLevelWindowMessage(native))
            return static_cast<LRESULT>(*result);
    }
    if (message == WM_FONTCHANGE && m_controller && m_controller->engine())
        m_controller->engine()->reloadSystemFonts();
    return Win32Window::OnMessage(window, message, wparam, lparam);
}

void HostWindow::OnClosing()
{
    if (m_controller) {
        m_controller.reset();
        m_lifeCycle.destroyed();
    }
    Win32Window::OnClosing();
}

} // namespace host
