#pragma once

namespace host {

inline constexpr int exitCodeAfterClose = 0;
// The window, the engine's view controller or its view could not be made.
inline constexpr int exitCodeWhenOpenFails = 1;

enum class HostWindowState { Constructed, CreatedHidden, Shown, Destroyed };

// Where the main window is in its life, and the exit code that follows from it.
// The window stays hidden until the engine has drawn a frame, so it never shows empty.
class HostLifeCycle {
public:
    HostWindowState state() const { return m_state; }

    // The window and the engine's view exist; the window is still hidden.
    void opened();
    // True once, for the first frame of an opened window: the moment to show it.
    bool firstFrameDrawn();
    void destroyed();

    // 0 once a window was opened (the loop runs until it closes), 1 when opening failed.
    int exitCode() const { return m_wasOpened ? exitCodeAfterClose : exitCodeWhenOpenFails; }

private:
    HostWindowState m_state = HostWindowState::Constructed;
    bool m_wasOpened = false;
};

} // namespace host
