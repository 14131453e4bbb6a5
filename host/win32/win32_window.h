#pragma once

#include "host/core/dpi_scaling.h"

#include <windows.h>

#include <string>

namespace host {

// A top-level window sized for its monitor's DPI, with one child filling its client area.
// One window class serves every object of the process; it is unregistered once the last
// object is gone.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Origin and size in logical pixels. The window is created hidden.
    bool Open(const std::wstring &title, PixelPoint origin, PixelSize size);
    void Close();
    // True when the window was visible before.
    bool ShowNormal();
    // Closing the window then ends the message loop.
    void SetEndOnClose(bool endOnClose);
    void EmbedContent(HWND content);
    RECT ClientArea() const;
    HWND Handle() const { return m_window; }

    static LRESULT CALLBACK StaticProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static const wchar_t *ClassName();

protected:
    virtual LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Called once the window exists; false makes Open fail.
    virtual bool OnOpened();
    // Called before the window goes, and again when it is destroyed.
    virtual void OnClosing();

private:
    bool m_endOnClose = false;
    HWND m_window = nullptr;
    HWND m_content = nullptr;
};

} // namespace host
